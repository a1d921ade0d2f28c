import { expect, type Page } from "@playwright/test";

/** A fresh address for every account a test creates. */
export function newEmail(tag: string): string {
  const unique = `${Date.now().toString(36)}${Math.random().toString(36).slice(2, 8)}`;
  return `e2e-${tag}-${unique}@example.com`;
}

export async function openApp(page: Page): Promise<void> {
  await page.goto("./");
  await expect(page.getByRole("heading", { name: "Welcome back" })).toBeVisible();
}

export async function createAccount(
  page: Page,
  email: string,
  password: string,
  name = "E2E Tester",
) {
  await page.getByRole("button", { name: "Create an account" }).click();
  await expect(page.getByRole("heading", { name: "Join plova" })).toBeVisible();
  await page.getByLabel("Your name").fill(name);
  await page.getByLabel("Email").fill(email);
  await page.getByLabel("Password").fill(password);
  await page.getByRole("button", { name: "Create account" }).click();
}

export async function expectSignedIn(page: Page, email: string) {
  await expect(page.getByTestId("signed-in-email")).toHaveText(email);
}

export async function signOut(page: Page) {
  await page.getByRole("button", { name: "Sign out" }).click();
  await expect(page.getByRole("heading", { name: "Welcome back" })).toBeVisible();
}

export function draftKeys(page: Page): Promise<string[]> {
  return page.evaluate(() =>
    Object.keys(localStorage).filter((key) => key.startsWith("qbz.draft.")),
  );
}
