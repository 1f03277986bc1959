// Sixteen colour presets, four per category; the first is the default.

export interface ThemePalette {
  bg: string;
  bgRail: string;
  surfaceHover: string;
  border: string;
  ink: string;
  inkMuted: string;
  accent: string;
  accentFg: string;
}

export interface ThemePreset {
  id: string;
  name: string;
  category: ThemeCategory;
  description: string;
  swatches: [string, string, string];
  light: ThemePalette;
  dark: ThemePalette;
}

export const THEME_CATEGORIES = ["Professional", "Leisure", "Holiday", "Feminine"] as const;
export type ThemeCategory = (typeof THEME_CATEGORIES)[number];

const palette = (...c: string[]): ThemePalette => ({
  bg: c[0],
  bgRail: c[1],
  surfaceHover: c[2],
  border: c[3],
  ink: c[4],
  inkMuted: c[5],
  accent: c[6],
  accentFg: c[7],
});

export const THEME_PRESETS: ThemePreset[] = [
  {
    id: "linear-neutral",
    name: "Linear Neutral",
    category: "Professional",
    description: "Crisp neutral white and deep charcoal",
    swatches: ["#FFFFFF", "#F4F4F5", "#0F172A"],
    light: palette("#FFFFFF", "#FAFAFA", "#F4F4F5", "#E4E4E7", "#18181B", "#71717A", "#0F172A", "#FFFFFF"),
    dark: palette("#141416", "#101012", "#1E1E22", "#27272A", "#F4F4F5", "#A1A1AA", "#E4E4E7", "#141416"),
  },
  {
    id: "slate-executive",
    name: "Slate Executive",
    category: "Professional",
    description: "Cool slate surfaces with deep navy accent",
    swatches: ["#F8FAFC", "#E2E8F0", "#1E3A5F"],
    light: palette("#F8FAFC", "#F1F5F9", "#E2E8F0", "#CBD5E1", "#0F172A", "#64748B", "#1E3A5F", "#FFFFFF"),
    dark: palette("#0F172A", "#0B1120", "#1E293B", "#283548", "#F1F5F9", "#94A3B8", "#93C5FD", "#0F172A"),
  },
  {
    id: "graphite-mono",
    name: "Graphite Mono",
    category: "Professional",
    description: "Editorial high-contrast monochrome",
    swatches: ["#FCFCFC", "#EBEBEB", "#111111"],
    light: palette("#FCFCFC", "#F5F5F5", "#EBEBEB", "#D4D4D4", "#111111", "#666666", "#111111", "#FFFFFF"),
    dark: palette("#111111", "#0A0A0A", "#1F1F1F", "#2E2E2E", "#F5F5F5", "#999999", "#FFFFFF", "#111111"),
  },
  {
    id: "nordic-frost",
    name: "Nordic Frost",
    category: "Professional",
    description: "Clean glacier tint inspired by Nordic design",
    swatches: ["#F7FAFC", "#EBF2F7", "#2E5A88"],
    light: palette("#F7FAFC", "#EFF5F9", "#E2ECF3", "#D0DFEA", "#1A2B3C", "#5F768C", "#2E5A88", "#FFFFFF"),
    dark: palette("#1B222C", "#151B24", "#252F3D", "#323F50", "#E5E9F0", "#9AA8B8", "#88C0D0", "#151B24"),
  },
  {
    id: "warm-paper",
    name: "Warm Paper",
    category: "Leisure",
    description: "Bookish cream parchment and warm sepia",
    swatches: ["#FAF8F3", "#EFECE4", "#5C4738"],
    light: palette("#FAF8F3", "#F3EFE6", "#EAE4D7", "#DFD7C6", "#2C241E", "#7A6E63", "#5C4738", "#FAF8F3"),
    dark: palette("#1A1613", "#14110F", "#26201B", "#342C25", "#F2ECE4", "#A89B8E", "#D9C3AE", "#1A1613"),
  },
  {
    id: "matcha-calm",
    name: "Matcha Calm",
    category: "Leisure",
    description: "Quiet botanical sage for relaxed reading",
    swatches: ["#F7FAF7", "#E9F0E9", "#3B6247"],
    light: palette("#F7FAF7", "#EFF5EF", "#E3ECE3", "#CFE0CF", "#1E2B22", "#5D7263", "#3B6247", "#FFFFFF"),
    dark: palette("#131915", "#0F1410", "#1D2620", "#29362D", "#ECF3ED", "#95A89A", "#9DC4A6", "#131915"),
  },
  {
    id: "coastal-breeze",
    name: "Coastal Breeze",
    category: "Leisure",
    description: "Airy sea-mist surface with calm teal accent",
    swatches: ["#F5FAFA", "#E4F1F1", "#1B6B72"],
    light: palette("#F5FAFA", "#ECF5F5", "#DFEEEE", "#C9DFDF", "#162A2C", "#577477", "#1B6B72", "#FFFFFF"),
    dark: palette("#111A1C", "#0D1416", "#1A282B", "#25383C", "#E8F4F5", "#8CA6AA", "#7BC5CC", "#111A1C"),
  },
  {
    id: "coffee-house",
    name: "Coffee House",
    category: "Leisure",
    description: "Toasted oat light and roasted espresso dark",
    swatches: ["#FBF7F2", "#F0E6DA", "#7C4A2D"],
    light: palette("#FBF7F2", "#F4ECE2", "#EAE0D3", "#DDD0BF", "#2A1F18", "#7E695B", "#7C4A2D", "#FFFFFF"),
    dark: palette("#191411", "#130F0D", "#251E19", "#362C24", "#F4EBE1", "#AD9A8A", "#D9A679", "#191411"),
  },
  {
    id: "winter-pine",
    name: "Winter Pine",
    category: "Holiday",
    description: "Crisp snow white and deep evergreen pine",
    swatches: ["#F8FBF9", "#E6F0EA", "#1D5B43"],
    light: palette("#F8FBF9", "#EFF6F2", "#E2EDE7", "#C9DDD2", "#14261F", "#557065", "#1D5B43", "#FFFFFF"),
    dark: palette("#101A16", "#0C1411", "#182721", "#233930", "#ECF5F1", "#8FA89E", "#76C7A3", "#101A16"),
  },
  {
    id: "autumn-amber",
    name: "Autumn Amber",
    category: "Holiday",
    description: "Warm harvest parchment with burnt amber accent",
    swatches: ["#FCF8F2", "#F5E8D8", "#A84A1F"],
    light: palette("#FCF8F2", "#F6EFE5", "#EFE3D3", "#E2D1BC", "#2D1E14", "#836957", "#A84A1F", "#FFFFFF"),
    dark: palette("#1B1410", "#140F0C", "#281E18", "#3B2C23", "#F7EDE3", "#B29A8A", "#E39264", "#1B1410"),
  },
  {
    id: "golden-solstice",
    name: "Golden Solstice",
    category: "Holiday",
    description: "Sunlit ivory and festive warm gold",
    swatches: ["#FDFAF2", "#F6EED9", "#9A6B16"],
    light: palette("#FDFAF2", "#F7F1E2", "#EFE6CF", "#E2D5B5", "#2A2315", "#7E7053", "#9A6B16", "#FFFFFF"),
    dark: palette("#171510", "#110F0B", "#232018", "#342F22", "#F7F1E2", "#ACA186", "#E5BE67", "#171510"),
  },
  {
    id: "festival-berry",
    name: "Festival Berry",
    category: "Holiday",
    description: "Alabaster white paired with deep cranberry",
    swatches: ["#FDF8F9", "#F4E5E9", "#8E2945"],
    light: palette("#FDF8F9", "#F7EFF1", "#EFE1E5", "#E0CBD1", "#2B181E", "#7F5F68", "#8E2945", "#FFFFFF"),
    dark: palette("#1A1215", "#140D10", "#271B20", "#39272E", "#F7EBEE", "#AE919A", "#E287A0", "#1A1215"),
  },
  {
    id: "rose-quartz",
    name: "Rose Quartz",
    category: "Feminine",
    description: "Soft blush ivory with dusty rose accent",
    swatches: ["#FDF8FA", "#F5E9EE", "#9E4F6B"],
    light: palette("#FDF8FA", "#F8F0F3", "#F0E2E8", "#E4D0D8", "#2C1D23", "#826872", "#9E4F6B", "#FFFFFF"),
    dark: palette("#1A1417", "#140F12", "#261E22", "#382B31", "#F7EEF2", "#B098A2", "#E5A5BC", "#1A1417"),
  },
  {
    id: "lavender-mist",
    name: "Lavender Mist",
    category: "Feminine",
    description: "Airy lilac surface with muted plum accent",
    swatches: ["#FAF8FD", "#EFEAF7", "#6B4E9B"],
    light: palette("#FAF8FD", "#F3EFF9", "#E8E1F3", "#D8CEE9", "#231C30", "#6F6482", "#6B4E9B", "#FFFFFF"),
    dark: palette("#16141C", "#110F16", "#211E2B", "#312C3F", "#F1EEF7", "#A097B3", "#C2ACE8", "#16141C"),
  },
  {
    id: "peach-blossom",
    name: "Peach Blossom",
    category: "Feminine",
    description: "Warm petal ivory with soft terracotta-coral",
    swatches: ["#FEF9F6", "#F8EAE2", "#B85C4B"],
    light: palette("#FEF9F6", "#F9F1EC", "#F2E3DB", "#E6D0C5", "#2E1F1B", "#856B63", "#B85C4B", "#FFFFFF"),
    dark: palette("#1B1413", "#150F0E", "#281E1C", "#3B2C29", "#F8EEEB", "#B39B95", "#E8A699", "#1B1413"),
  },
  {
    id: "pearl-sage",
    name: "Pearl & Sage",
    category: "Feminine",
    description: "Soft pearl white with muted eucalyptus",
    swatches: ["#FAFBF9", "#EDF1EC", "#547A6C"],
    light: palette("#FAFBF9", "#F2F5F1", "#E6ECE5", "#D4DFD5", "#1F2925", "#667871", "#547A6C", "#FFFFFF"),
    dark: palette("#141816", "#101312", "#1E2422", "#2C3532", "#EFF4F1", "#97A8A1", "#A4CABD", "#141816"),
  },
];
