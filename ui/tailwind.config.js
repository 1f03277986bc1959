/** @type {import('tailwindcss').Config} */
export default {
  content: ["./index.html", "./src/**/*.{ts,tsx}"],
  darkMode: "class",
  theme: {
    extend: {
      colors: {
        vl: {
          bg: "var(--vl-bg)",
          rail: "var(--vl-bg-rail)",
          hover: "var(--vl-surface-hover)",
          border: "var(--vl-border)",
          ink: "var(--vl-ink)",
          muted: "var(--vl-ink-muted)",
          accent: "var(--vl-accent)",
          "accent-fg": "var(--vl-accent-fg)",
        },
      },
      boxShadow: { vl: "var(--vl-shadow)" },
    },
  },
  plugins: [],
};
