import { expect, test } from "@playwright/test";
import { createAccount, draftKeys, expectSignedIn, newEmail, openApp, signOut } from "./helpers";

const PASSWORD = "correct horse 42";
const MISMATCH =
  "That email and password don't match. If you've used Vantor, it's the same account – sign in with your Vantor password, or reset it.";

test.beforeEach(({}, testInfo) => {
  testInfo.skip(
    !process.env.PLOVA_E2E_APP_URL,
    "PLOVA_E2E_APP_URL is not set (run scripts/test.d/40-e2e)",
  );
});

test("creating an account arrives signed in, with the session stored and the heartbeat worker loaded", async ({
  page,
}) => {
  const workerRequests: string[] = [];
  page.on("request", (request) => {
    if (request.url().endsWith("/realtime-heartbeat.js")) workerRequests.push(request.url());
  });
  const email = newEmail("signup");
  await openApp(page);
  await createAccount(page, email, PASSWORD);
  await expectSignedIn(page, email);
  const stored = await page.evaluate(() => localStorage.getItem("qbz-desktop-auth"));
  expect(JSON.parse(stored ?? "{}")).toMatchObject({ user: { email } });
  // The sign-in draft is emptied after a successful submit.
  expect(await draftKeys(page)).toEqual([]);
  expect(workerRequests.length).toBeGreaterThan(0);
  expect(new URL(workerRequests[0]).pathname).toBe("/app/realtime-heartbeat.js");

  // The stored session survives a reload.
  await page.reload();
  await expectSignedIn(page, email);
});

test("a wrong password shows its text and the reset link", async ({ page }) => {
  const email = newEmail("wrong");
  await openApp(page);
  await createAccount(page, email, PASSWORD);
  await expectSignedIn(page, email);
  await signOut(page);

  await page.getByLabel("Email").fill(email);
  await page.getByLabel("Password").fill("not the password");
  await page.getByLabel("Password").press("Enter");
  await expect(page.getByRole("alert")).toContainText(MISMATCH);
  await page.getByRole("button", { name: "Reset my password" }).click();
  await expect(page.getByRole("heading", { name: "Reset your password" })).toBeVisible();
  await expect(page.getByRole("alert")).toHaveCount(0);

  // The right password still signs in.
  await page.getByRole("button", { name: "I already have an account" }).click();
  await page.getByLabel("Password").fill(PASSWORD);
  await page.getByRole("button", { name: "Sign in" }).click();
  await expectSignedIn(page, email);
});

test("a 7-character password is refused before anything is sent", async ({ page }) => {
  await openApp(page);
  const authRequests: string[] = [];
  page.on("request", (request) => {
    if (request.url().includes("/auth/v1/signup")) authRequests.push(request.url());
  });
  await createAccount(page, newEmail("short"), "1234567");
  await expect(page.getByRole("alert")).toHaveText("Use at least 8 characters for your password.");
  await expect(page.getByRole("heading", { name: "Join plova" })).toBeVisible();
  expect(authRequests).toEqual([]);
});

test("an existing e-mail offers to sign in or reset", async ({ page }) => {
  const email = newEmail("exists");
  await openApp(page);
  await createAccount(page, email, PASSWORD);
  await expectSignedIn(page, email);
  await signOut(page);

  await createAccount(page, email, "another password", "Someone Else");
  await expect(page.getByRole("heading", { name: "Welcome back" })).toBeVisible();
  await expect(page.getByRole("alert")).toContainText(
    `You already have an account with ${email} – maybe from Vantor. Sign in below with the same password, or reset it.`,
  );
  await expect(page.getByRole("button", { name: "Reset my password" })).toBeVisible();
});

test("a reset request shows the check-your-email panel", async ({ page }) => {
  const email = newEmail("reset");
  await openApp(page);
  await page.getByRole("button", { name: "Forgot password" }).click();
  await page.getByLabel("Email").fill(email);
  await page.getByRole("button", { name: "Send reset link" }).click();
  await expect(page.getByRole("heading", { name: "Check your email" })).toBeVisible();
  await expect(
    page.getByText(`If ${email} has an account, a reset link is on its way.`),
  ).toBeVisible();
  await page.getByRole("button", { name: "Back to sign in" }).click();
  await expect(page.getByRole("heading", { name: "Welcome back" })).toBeVisible();
});

test("signing out returns to the sign-in screen and empties every draft", async ({ page }) => {
  const email = newEmail("signout");
  await openApp(page);
  await createAccount(page, email, PASSWORD);
  await expectSignedIn(page, email);
  await page.evaluate(() => {
    localStorage.setItem("qbz.draft.someone.chat:1", JSON.stringify({ text: "half a message" }));
    localStorage.setItem("qbz.draft.anon.auth", JSON.stringify({ email: "left@over.example" }));
  });
  await signOut(page);
  expect(await draftKeys(page)).toEqual([]);
  expect(await page.evaluate(() => localStorage.getItem("qbz-desktop-auth"))).toBeNull();
  // Still signed out after a reload.
  await page.reload();
  await expect(page.getByRole("heading", { name: "Welcome back" })).toBeVisible();
});
