import { version } from "../../../package.json";
import { TabHeader } from "../common";

// The page's version is its package's, which the build keeps equal to the program's.
export const APP_VERSION = version;

interface Release {
  version: string;
  badge: string;
  items: [string, string][];
}

const DATE = "December 2026";

export const RELEASE_HISTORY: Release[] = [
  {
    version: "3.8.0",
    badge: "Latest",
    items: [
      [
        "Multi-Line Paragraph Mode & AI Summarize",
        "Select whole paragraphs (up to 1,500 characters or 25 lines) to open Paragraph Mode with word count, reading time, offline clutter clean-up and one-click AI Summarize, Shorter, Clearer, Formal and Fix Grammar actions. Code blocks are still ignored, and the mode is switched in Triggers & Behavior.",
      ],
    ],
  },
  {
    version: "3.5.1",
    badge: "Polish",
    items: [["Separate Provider Cards for OpenAI, Groq Cloud & xAI Grok", "Each cloud provider now has its own card with its own key guide, portal link and price badge."]],
  },
  {
    version: "3.5.0",
    badge: "Feature",
    items: [
      [
        "100% Native Windows Experience (Zero Browser Menus or Shortcuts)",
        "Vorlane shows its own right-click menu instead of the browser's, blocks browser shortcuts like reload and print, and recovers from display faults with one click.",
      ],
    ],
  },
  {
    version: "3.4.4",
    badge: "Polish",
    items: [
      [
        "Refined Dense Dot-Distortion Shader & Razor-Sharp Logos",
        "A denser dot field behind the About page with breathing waves, shimmer and ripples that follow your pointer, and sharper logo drawing everywhere.",
      ],
    ],
  },
  {
    version: "3.4.3",
    badge: "Polish",
    items: [
      ["Clear Free / Paid & Download Size Badges in Context AI", "Provider cards show price and download-size badges instead of a plain drop-down."],
      ["Simplified Advanced Settings (Endpoint URL & Custom Model)", "The endpoint and model fields moved into a collapsible advanced section that fills itself with presets."],
    ],
  },
  {
    version: "3.4.2",
    badge: "Feature",
    items: [
      [
        "Cancel Active Ollama Downloads & Remove Downloaded Models",
        "A Cancel button stops an Ollama download or model pull, and a list of downloaded models lets you remove any of them.",
      ],
    ],
  },
  {
    version: "3.4.1",
    badge: "Polish",
    items: [
      ["Interactive Dot-Distortion Background on About Page", "The About page gained a dot field that follows your pointer."],
      [
        "Unified Official Logo Lockup & Direct Support Contact",
        "One logo in the title bar and the About header, a direct support contact, and the tray check mark kept in step with your settings.",
      ],
    ],
  },
  {
    version: "3.4.0",
    badge: "Security",
    items: [
      [
        "Windows DPAPI Hardware-Bound API Key Vault (Write-Only)",
        "API keys are sealed with Windows data protection, bound to your user account, and never shown again once saved.",
      ],
      ["Built-In Gemini & OpenAI / Groq Setup Guides", "Step-by-step key guides with direct links to each provider's key page."],
      ["Application Terms & Privacy Page", "A plain-English terms and privacy page inside the dashboard."],
    ],
  },
  {
    version: "3.3.0",
    badge: "Feature",
    items: [
      [
        "1-Click Local Ollama Auto-Setup & Model Downloader",
        "Vorlane finds, downloads, installs and starts Ollama and pulls models for you from the Context AI tab, with a live progress bar.",
      ],
      ["Windows .MSI (Microsoft Store) & .EXE Installer Support", "Installer packages are offered beside the portable executable."],
    ],
  },
  {
    version: "3.2.0",
    badge: "Major",
    items: [
      ["Offline Spell-Suggest (“Did You Mean?”)", "Typos get suggestions in Quick Lookup by Damerau-Levenshtein matching, fixed in place with one click."],
      [
        "Drill-Down Breadcrumb, Live Audition Swap & Pin",
        "Ctrl+click drills into an alternate with a trail back, Shift+click swaps and keeps the selection, and the pin keeps the popover open while it sizes itself.",
      ],
      ["Smart Phrase Mode, Code Identifier Splitter & Word Families", "Phrase counts and filler fixes, identifier splitting, and derived word forms under the alternates."],
      [
        "Custom Glossary, Flashcard Review, Anki Export & Recent History",
        "Your own terms are consulted before the dictionary; review stowed words as flashcards, export them to Anki, and see your last 50 look-ups.",
      ],
      [
        "Single-Instance Guard, Offline Tech Acronyms & Portable Data Mode",
        "A second start focuses the running dashboard, technical acronyms work offline, and portable.txt keeps your data beside the program.",
      ],
    ],
  },
  {
    version: "3.1.1",
    badge: "Fix",
    items: [
      ["Fixed Floating Pill Auto-Hide & Instant Disable", "The pill now hides when its timer ends or the moment you switch it off."],
      ["Contextual Pill Auto-Hide Slider", "The auto-hide slider is shown only while the pill is on."],
    ],
  },
  {
    version: "3.1.0",
    badge: "Feature",
    items: [
      ["Dedicated Settings Page & Appearance Controls", "Light, dark and system themes, remembered and applied live to the pill and popover."],
      ["16 Categorized Theme Presets", "Sixteen palettes in the Professional, Leisure, Holiday and Feminine categories, each with light and dark variants."],
      ["What's New & About Pages", "The release history and an About page."],
    ],
  },
  {
    version: "3.0.0",
    badge: "Major",
    items: [
      ["Word-Frequency Ranked Alternates", "Alternates are ranked by word frequency (147,482 dictionary entries against 50,000 frequency scores), the commonest first."],
      ["Per-Sense Alternates & Offline Tone Filter", "Choosing a definition focuses its own synonyms, and the tone filter offers All, Simpler and Formal."],
      ["Offline Context Ranking (Lesk) & Auto-Inflection Swapper", "The surrounding sentence ranks the senses, and a swap keeps letter case and inflection."],
      ["Modern Tech & Workplace Overlay + Portable Build", "Modern workplace terms were added, with a self-contained portable build."],
    ],
  },
];

export function WhatsNewTab() {
  return (
    <div>
      <TabHeader title="What’s New" line="Recent improvements and version history for Vorlane." />
      <div className="mt-4">
        {RELEASE_HISTORY.map((release) => (
          <section key={release.version} className="border-t border-vl-border py-4">
            <div className="flex items-center gap-2">
              <span className="font-mono-ipa text-[13px] font-semibold text-vl-ink">v{release.version}</span>
              <span className="rounded-full bg-vl-hover px-2 py-px text-[10px] font-semibold text-vl-ink">{release.badge}</span>
              <span className="ml-auto text-[11.5px] text-vl-muted">{DATE}</span>
            </div>
            <div className="mt-2 space-y-2">
              {release.items.map(([title, detail]) => (
                <div key={title}>
                  <p className="text-[13px] font-medium text-vl-ink">{title}</p>
                  <p className="mt-0.5 text-[12px] leading-relaxed text-vl-muted">{detail}</p>
                </div>
              ))}
            </div>
          </section>
        ))}
      </div>
    </div>
  );
}
