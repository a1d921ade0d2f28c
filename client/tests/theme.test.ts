import { describe, expect, it } from "vitest";
import { THEME_STYLE_ID, injectTheme } from "../core/theme/inject-theme";
import { themeStylesheet } from "../core/theme/stylesheet";
import { token, tokenVariable, tokens } from "../core/theme/tokens";

describe("theme", () => {
  it("is injected once however often it is asked for", () => {
    injectTheme();
    injectTheme();
    expect(document.querySelectorAll(`style#${THEME_STYLE_ID}`)).toHaveLength(1);
  });

  it("declares every token as a custom property", () => {
    const css = themeStylesheet();
    for (const [name, value] of Object.entries(tokens)) {
      expect(css).toContain(`${tokenVariable(name as keyof typeof tokens)}: ${value};`);
    }
    expect(token("accentInk")).toBe("var(--qbzm-accent-ink)");
  });

  it("switches every animation and transition off for reduced motion", () => {
    const css = themeStylesheet();
    const reduced = css.slice(css.indexOf("@media (prefers-reduced-motion: reduce)"));
    expect(reduced).toMatch(
      /\*, \*::before, \*::after \{[^}]*animation: none !important;[^}]*transition: none !important;/,
    );
  });

  it("prefixes every class with qbzm-", () => {
    const classes = themeStylesheet().match(/\.[a-z][\w-]*/g) ?? [];
    // Decimal numbers such as ".45" don't match; every class selector carries the prefix.
    expect(classes.filter((name) => !name.startsWith(".qbzm-"))).toEqual([]);
  });
});
