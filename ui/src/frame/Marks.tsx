// The product's hexagon mark and the word mark beside it.

const HEXAGON = "M46.37 7 L86.73 29.5 L86.73 74.58 L46.37 97.08 L6 74.58 L6 29.5 Z";
const GLYPH = ["M28.5 38 L46.37 73", "M46.37 73 L64.23 38", "M37.5 27.5 L55.2 27.5"];

function MarkShapes() {
  return (
    <>
      <path d={HEXAGON} fill="var(--vl-accent)" stroke="var(--vl-accent)" strokeWidth={12} strokeLinejoin="round" />
      {GLYPH.map((d) => (
        <path key={d} d={d} fill="none" stroke="var(--vl-accent-fg)" strokeWidth={9} strokeLinecap="round" />
      ))}
    </>
  );
}

export function ProductMark({ className }: { className?: string }) {
  return (
    <svg
      viewBox="0 0 92.73 104.08"
      shapeRendering="geometricPrecision"
      role="img"
      aria-label="Vorlane Icon"
      className={`block shrink-0 ${className ?? "h-6 w-6"}`}
    >
      <MarkShapes />
    </svg>
  );
}

// Lower-case geometric letters drawn as strokes, scaled into the space right of the mark.
const LETTERS = [
  "M0 24 L20 76 L40 24",
  "M68 40 A18 18 0 1 1 67.99 40 Z",
  "M104 40 L104 76 M104 57 C104 46 112 40 126 41",
  "M142 20 L142 76",
  "M192 58 A18 18 0 1 1 192 57.99 M192 40 L192 76",
  "M210 40 L210 76 M210 56 C210 46 217 40 226 40 C236 40 242 46 242 56 L242 76",
  "M260 58 L296 58 C296 47 288 40 278 40 C267 40 260 48 260 58 C260 69 267 76 278 76 C286 76 292 73 295 68",
];

export function WordMark({ className }: { className?: string }) {
  return (
    <svg
      viewBox="0 0 375.95 104.08"
      shapeRendering="geometricPrecision"
      role="img"
      aria-label="Vorlane"
      className={`block shrink-0 ${className ?? "h-[22px] w-auto"}`}
    >
      <MarkShapes />
      <g transform="translate(114 52) scale(0.865) translate(0 -50)">
        {LETTERS.map((d) => (
          <path key={d} d={d} fill="none" stroke="var(--vl-ink)" strokeWidth={10} strokeLinecap="round" strokeLinejoin="round" />
        ))}
      </g>
    </svg>
  );
}
