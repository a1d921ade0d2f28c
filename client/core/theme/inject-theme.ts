// Puts the theme's style sheet into the page once, however often it is asked for.
import { themeStylesheet } from "./stylesheet";

export const THEME_STYLE_ID = "qbzm-theme";

export function injectTheme(doc: Document = document): HTMLStyleElement {
  const existing = doc.getElementById(THEME_STYLE_ID);
  if (existing instanceof HTMLStyleElement) return existing;
  const style = doc.createElement("style");
  style.id = THEME_STYLE_ID;
  style.textContent = themeStylesheet();
  doc.head.appendChild(style);
  return style;
}
