// The client's one style sheet: the tokens as custom properties and the global rules every
// screen relies on. Classes carry the `qbzm-` prefix.
import { FONT_STACK, SERIF_STACK, tokenVariable, tokens, type TokenName } from "./tokens";

function variables(): string {
  return (Object.keys(tokens) as TokenName[])
    .map((name) => `  ${tokenVariable(name)}: ${tokens[name]};`)
    .join("\n");
}

export function themeStylesheet(): string {
  return `:root {
${variables()}
  --qbzm-font: ${FONT_STACK};
  --qbzm-serif: ${SERIF_STACK};
  color-scheme: light;
}
html, body {
  margin: 0;
  background: var(--qbzm-bg);
  color: var(--qbzm-ink);
  font-family: var(--qbzm-font);
  font-size: 14px;
  line-height: 1.45;
}
*, *::before, *::after { box-sizing: border-box; }
#root { min-height: 100vh; }
:focus-visible { outline: 2px solid var(--qbzm-accent); outline-offset: 2px; }

.qbzm-btn {
  border-radius: 999px;
  padding: 8px 14px;
  font: inherit;
  font-size: 13px;
  font-weight: 600;
  border: 1px solid var(--qbzm-line);
  background: var(--qbzm-surface);
  color: var(--qbzm-ink);
  cursor: pointer;
  transition: background-color .15s ease, border-color .15s ease, opacity .15s ease;
}
.qbzm-btn:hover { border-color: var(--qbzm-faint); }
.qbzm-btn-primary { background: var(--qbzm-accent); border-color: var(--qbzm-accent); color: #fff; }
.qbzm-btn-primary:hover, .qbzm-btn-primary:active { background: var(--qbzm-accent-ink); border-color: var(--qbzm-accent-ink); }
.qbzm-btn-gold { background: var(--qbzm-gold); border-color: var(--qbzm-gold); color: #2A2111; }
.qbzm-btn-ghost { background: none; border-color: transparent; color: var(--qbzm-muted); }
.qbzm-btn-ghost:hover { border-color: transparent; color: var(--qbzm-ink); }
.qbzm-btn-danger { background: var(--qbzm-danger); border-color: var(--qbzm-danger); color: #fff; }
.qbzm-btn:disabled { opacity: .55; cursor: default; }

.qbzm-link {
  background: none; border: 0; padding: 0; font: inherit; cursor: pointer;
  color: var(--qbzm-accent-ink); text-decoration: none;
}
.qbzm-link:hover { text-decoration: underline; }

.qbzm-input {
  width: 100%;
  border-radius: 12px;
  padding: 11px 14px;
  border: 1px solid var(--qbzm-line);
  background: var(--qbzm-surface);
  color: var(--qbzm-ink);
  font: inherit;
  outline: none;
}
.qbzm-input:focus { border-color: var(--qbzm-accent); }
@media (hover: none) and (pointer: coarse) {
  input, textarea, select, .qbzm-input { font-size: 16px; }
}

.qbzm-card {
  background: var(--qbzm-surface);
  border: 1px solid var(--qbzm-line);
  border-radius: var(--qbzm-radius);
  box-shadow: var(--qbzm-shadow);
}

.qbzm-center-page {
  min-height: 100vh;
  display: flex;
  align-items: center;
  justify-content: center;
  padding: 24px;
  text-align: center;
}
.qbzm-muted { color: var(--qbzm-muted); }
.qbzm-error-line { color: var(--qbzm-danger); font-size: 13px; }
.qbzm-wordmark { font-weight: 800; letter-spacing: -0.02em; color: var(--qbzm-ink); }
.qbzm-serif { font-family: var(--qbzm-serif); }

.qbzm-avatar {
  position: relative; display: inline-flex; align-items: center; justify-content: center;
  border-radius: 50%; background: var(--qbzm-accent-soft); color: var(--qbzm-accent-ink);
  font-weight: 700; flex: none;
}
.qbzm-avatar img { width: 100%; height: 100%; border-radius: 50%; object-fit: cover; }
.qbzm-presence-dot {
  position: absolute; right: 0; bottom: 0; width: 32%; height: 32%;
  min-width: 10px; min-height: 10px; border-radius: 50%;
  box-shadow: 0 0 0 2px var(--qbzm-surface); background: var(--qbzm-offline);
}
.qbzm-presence-online { background: var(--qbzm-online); }
.qbzm-presence-away { background: var(--qbzm-away); }
.qbzm-presence-offline { background: var(--qbzm-offline); }

.qbzm-badge {
  display: inline-block; border-radius: 999px; padding: 1px 6px;
  font-size: 10px; font-weight: 700; background: #9EC5F2; color: #11163E;
}

.qbzm-bubble {
  border-radius: 18px; padding: 8px 13px; white-space: pre-wrap; overflow-wrap: anywhere;
  max-width: min(520px, 82%);
}
.qbzm-bubble-own { align-self: flex-end; background: var(--qbzm-accent); color: #fff; }
.qbzm-bubble-other {
  align-self: flex-start; background: var(--qbzm-surface); border: 1px solid var(--qbzm-line);
}
.qbzm-bubble-own.qbzm-bubble-joins-above { border-top-right-radius: 6px; }
.qbzm-bubble-own.qbzm-bubble-joins-below { border-bottom-right-radius: 6px; }
.qbzm-bubble-other.qbzm-bubble-joins-above { border-top-left-radius: 6px; }
.qbzm-bubble-other.qbzm-bubble-joins-below { border-bottom-left-radius: 6px; }

.qbzm-toast {
  position: fixed; left: 50%; bottom: 76px; transform: translateX(-50%);
  border-radius: 999px; padding: 9px 16px; background: var(--qbzm-ink); color: #fff;
  font-size: 13px; box-shadow: var(--qbzm-shadow); border: 0; z-index: 1000;
}

@keyframes qbzm-pop-in {
  from { opacity: 0; transform: translateY(12px) scale(.96); }
  to { opacity: 1; transform: none; }
}
.qbzm-popup {
  position: fixed; right: 16px; bottom: 76px; max-width: 320px; border-radius: 16px;
  border: 1px solid #EFE2C4; background: var(--qbzm-surface);
  box-shadow: 0 18px 48px rgba(31,28,44,.22), 0 2px 6px rgba(31,28,44,.08);
  animation: qbzm-pop-in .35s ease-out both; z-index: 900;
}

.qbzm-contact-unread {
  background: linear-gradient(90deg, var(--qbzm-gold-soft), transparent);
  box-shadow: inset 3px 0 0 var(--qbzm-gold);
}
.qbzm-contact-offline .qbzm-avatar { filter: grayscale(.6); opacity: .85; }

@media (prefers-reduced-motion: reduce) {
  *, *::before, *::after {
    animation: none !important;
    transition: none !important;
    scroll-behavior: auto !important;
  }
}
`;
}
