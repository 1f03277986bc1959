import { useEffect, useRef } from "react";

const SPACING = 11;
const BASE_RADIUS = 1.05;
const INFLUENCE = 155;
const PUSH = 11;
const MAX_DPR = 2;

export function dotHash(x: number, y: number): number {
  const v = Math.sin(127.1 * x + 311.7 * y) * 43758.5453123;
  return v - Math.floor(v);
}

/** The About page's animated dot field, drawn behind the tab's content. */
export function DotFieldCanvas() {
  const canvasRef = useRef<HTMLCanvasElement>(null);

  useEffect(() => {
    const canvas = canvasRef.current;
    const parent = canvas?.parentElement;
    const ctx = canvas?.getContext("2d");
    if (!canvas || !parent || !ctx) return;
    const root = document.documentElement;

    let muted = "#71717a";
    let accent = "#0f172a";
    let dark = false;
    const readColours = () => {
      const style = getComputedStyle(root);
      muted = style.getPropertyValue("--vl-ink-muted").trim() || "#71717a";
      accent = style.getPropertyValue("--vl-accent").trim() || "#0f172a";
      dark = root.classList.contains("dark");
    };

    let width = 1;
    let height = 1;
    let scale = 1;
    let count = 0;
    let baseX = new Float32Array(0);
    let baseY = new Float32Array(0);
    let phase = new Float32Array(0);
    let speed = new Float32Array(0);
    const buildGrid = () => {
      width = Math.max(1, Math.floor(parent.clientWidth));
      height = Math.max(1, Math.floor(parent.clientHeight));
      scale = Math.min(window.devicePixelRatio || 1, MAX_DPR);
      canvas.width = Math.floor(width * scale);
      canvas.height = Math.floor(height * scale);
      canvas.style.width = `${width}px`;
      canvas.style.height = `${height}px`;
      const cols = Math.ceil(width / SPACING) + 1;
      const rows = Math.ceil(height / SPACING) + 1;
      const x0 = (width - (cols - 1) * SPACING) / 2;
      const y0 = (height - (rows - 1) * SPACING) / 2;
      count = cols * rows;
      baseX = new Float32Array(count);
      baseY = new Float32Array(count);
      phase = new Float32Array(count);
      speed = new Float32Array(count);
      let i = 0;
      for (let r = 0; r < rows; r++)
        for (let c = 0; c < cols; c++, i++) {
          baseX[i] = x0 + SPACING * c;
          baseY[i] = y0 + SPACING * r;
          phase[i] = dotHash(c, r) * Math.PI * 2;
          speed[i] = 0.6 + 1.1 * dotHash(c + 19, r + 37);
        }
    };

    let inside = false;
    let px = 0;
    let py = 0;
    let sx = -9999;
    let sy = -9999;
    let strength = 0;
    let energy = 0;
    const onMove = (e: PointerEvent) => {
      const box = parent.getBoundingClientRect();
      const nx = e.clientX - box.left;
      const ny = e.clientY - box.top;
      if (inside) energy = Math.min(1, energy + 0.015 * Math.hypot(nx - px, ny - py));
      px = nx;
      py = ny;
      inside = true;
    };
    const onLeave = () => {
      inside = false;
    };

    const start = performance.now();
    let frame = 0;
    const draw = (now: number) => {
      const t = (now - start) / 1000;
      if (inside) {
        if (sx < -5000) {
          sx = px;
          sy = py;
        } else {
          sx += (px - sx) * 0.16;
          sy += (py - sy) * 0.16;
        }
        strength += (1 - strength) * 0.12;
      } else {
        strength *= 0.92;
      }
      energy *= 0.93;
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.clearRect(0, 0, canvas.width, canvas.height);
      ctx.setTransform(scale, 0, 0, scale, 0, 0);
      const base = dark ? 0.16 : 0.14;
      const gain = dark ? 0.42 : 0.34;
      for (let i = 0; i < count; i++) {
        const x = baseX[i];
        const y = baseY[i];
        const p = phase[i];
        let dx = 0.55 * Math.sin(1.15 * t + 0.015 * x + 0.012 * y + 0.35 * p);
        let dy = 0.55 * Math.cos(0.95 * t + 0.014 * y + 0.25 * p);
        const pulse = (0.5 + 0.5 * Math.sin(speed[i] * t + 3 * p)) ** 4;
        let radius = BASE_RADIUS + 0.28 * pulse;
        let alpha = base + 0.08 * pulse;
        let colour = muted;
        if (strength > 0.01) {
          const ox = x - sx;
          const oy = y - sy;
          const dist = Math.hypot(ox, oy);
          if (dist > 0.001 && dist < INFLUENCE) {
            const m = 1 - dist / INFLUENCE;
            const s = m * m * (3 - 2 * m);
            const ripple = Math.sin(0.085 * dist - 6.5 * t) * (0.35 + 0.65 * energy);
            const push = (PUSH * s * (0.45 + 0.55 * (1 - m)) + 4.2 * ripple * s) * strength;
            dx += (ox / dist) * push;
            dy += (oy / dist) * push;
            radius += 1.35 * s * strength;
            alpha += s * strength * gain;
            if (s > 0.22) colour = accent;
          }
        }
        ctx.globalAlpha = Math.min(alpha, 0.72);
        ctx.fillStyle = colour;
        ctx.beginPath();
        ctx.arc(x + dx, y + dy, radius, 0, Math.PI * 2);
        ctx.fill();
      }
      ctx.globalAlpha = 1;
      frame = requestAnimationFrame(draw);
    };

    readColours();
    buildGrid();
    const resize = new ResizeObserver(buildGrid);
    resize.observe(parent);
    const themeWatch = new MutationObserver(readColours);
    themeWatch.observe(root, { attributes: true, attributeFilter: ["class", "style"] });
    parent.addEventListener("pointermove", onMove);
    parent.addEventListener("pointerleave", onLeave);
    frame = requestAnimationFrame(draw);
    return () => {
      cancelAnimationFrame(frame);
      resize.disconnect();
      themeWatch.disconnect();
      parent.removeEventListener("pointermove", onMove);
      parent.removeEventListener("pointerleave", onLeave);
    };
  }, []);

  return <canvas ref={canvasRef} aria-hidden="true" className="pointer-events-none absolute left-0 top-0" />;
}
