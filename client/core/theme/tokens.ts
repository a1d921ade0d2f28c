// The product theme's design tokens. Screens refer to these (as CSS custom properties), never to
// raw colours.
export const tokens = {
  bg: "#FAF9F6",
  surface: "#FFFDF9",
  soft: "#FAF9FE",
  line: "#ECE9F3",
  ink: "#11163E",
  muted: "#727590",
  faint: "#A5A7B9",
  accent: "#5D4BFF",
  accentInk: "#4937E8",
  accentSoft: "#F0EDFF",
  gold: "#D5A445",
  goldInk: "#A8731D",
  goldSoft: "#FFF9EE",
  online: "#2DBE6C",
  away: "#F2B33D",
  offline: "#C3C0CF",
  danger: "#D9475B",
  radius: "14px",
  shadow: "0 1px 2px rgba(31,28,44,.04), 0 8px 24px rgba(31,28,44,.06)",
} as const;

export type TokenName = keyof typeof tokens;

/** `accentInk` → `--qbzm-accent-ink` */
export function tokenVariable(name: TokenName): string {
  return `--qbzm-${name.replace(/[A-Z]/g, (letter) => `-${letter.toLowerCase()}`)}`;
}

/** `var(--qbzm-…)` for use in inline styles. */
export function token(name: TokenName): string {
  return `var(${tokenVariable(name)})`;
}

export const FONT_STACK =
  '-apple-system, BlinkMacSystemFont, "SF Pro Text", "Segoe UI Variable", "Segoe UI", Inter, Roboto, sans-serif';
export const SERIF_STACK = '"Instrument Serif", Georgia, serif';
