import { AuthRetryableFetchError } from "@supabase/supabase-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { host } from "../core/host/host-bridge";
import {
  PASSWORD_MISMATCH,
  SUBMIT_FAILED,
  TOO_MANY_TRIES,
  networkFailureText,
  offersPasswordReset,
  signInFailure,
} from "../core/signin/sign-in-texts";
import {
  AUTH_RACE_MS,
  confirmationAddress,
  resetAddress,
  submitSignIn,
  type PasswordAuth,
  type SubmitForm,
} from "../core/signin/submit";
import { installFakeHost, type FakeHost } from "./fake-host";

const SITE = "https://plova.app/";

function fakeAuth(
  overrides: Partial<Record<keyof PasswordAuth, (...args: never[]) => unknown>> = {},
) {
  return {
    signInWithPassword: vi.fn(
      overrides.signInWithPassword ?? (async () => ({ data: {}, error: null })),
    ),
    signUp: vi.fn(
      overrides.signUp ??
        (async () => ({
          data: { user: { identities: [{}] }, session: { access_token: "t" } },
          error: null,
        })),
    ),
    resetPasswordForEmail: vi.fn(
      overrides.resetPasswordForEmail ?? (async () => ({ data: {}, error: null })),
    ),
  } as unknown as PasswordAuth & Record<keyof PasswordAuth, ReturnType<typeof vi.fn>>;
}

const form = (patch: Partial<SubmitForm>): SubmitForm => ({
  mode: "signin",
  email: " ada@example.com ",
  password: " pass word ",
  name: "",
  remember: false,
  ...patch,
});

let fake: FakeHost | null = null;
afterEach(() => {
  fake?.remove();
  fake = null;
  vi.useRealTimers();
});

describe("return addresses", () => {
  it("confirmation and reset addresses on the website", () => {
    expect(confirmationAddress(SITE)).toBe("https://plova.app/auth/callback?from=desktop");
    expect(resetAddress(SITE)).toBe("https://plova.app/reset-password?from=desktop");
  });
});

describe("submit: sign in", () => {
  it("does nothing without an e-mail", async () => {
    const auth = fakeAuth();
    await expect(
      submitSignIn(form({ email: "   " }), { auth, host, websiteUrl: SITE }),
    ).resolves.toEqual({
      kind: "ignored",
    });
    expect(auth.signInWithPassword).not.toHaveBeenCalled();
  });

  it("signs in with the trimmed e-mail and the password exactly as typed", async () => {
    const auth = fakeAuth();
    await submitSignIn(form({}), { auth, host, websiteUrl: SITE });
    expect(auth.signInWithPassword).toHaveBeenCalledWith({
      email: "ada@example.com",
      password: " pass word ",
    });
  });

  it.each([
    [true, "save_login", { email: "ada@example.com", password: " pass word " }],
    [false, "forget_login", {}],
  ] as const)("remember-me %s → %s inside the host", async (remember, command, args) => {
    fake = installFakeHost();
    fake.answers.set("save_login", () => {
      throw new Error("The password store isn't available.");
    });
    const outcome = await submitSignIn(form({ remember }), {
      auth: fakeAuth(),
      host,
      websiteUrl: SITE,
    });
    expect(outcome).toEqual({ kind: "signed-in" });
    expect(fake.calls.map((c) => c.command)).toEqual([command]);
    expect(fake.commands(command)[0]).toEqual(args);
  });

  it("fails with the auth error", async () => {
    const auth = fakeAuth({
      signInWithPassword: async () => ({ data: {}, error: new Error("Invalid login credentials") }),
    });
    const failure = await submitSignIn(form({}), { auth, host, websiteUrl: SITE }).catch(
      (e: unknown) => e,
    );
    expect(signInFailure(failure, "signin").text).toBe(PASSWORD_MISMATCH);
  });

  it("gives up after 20 s with the network text", async () => {
    vi.useFakeTimers();
    const auth = fakeAuth({ signInWithPassword: () => new Promise(() => {}) });
    const outcome = submitSignIn(form({}), { auth, host, websiteUrl: SITE }).catch(
      (e: unknown) => e,
    );
    await vi.advanceTimersByTimeAsync(AUTH_RACE_MS);
    const failure = await outcome;
    expect(failure).toMatchObject({ message: "Couldn't reach us." });
    expect(signInFailure(failure, "signin")).toEqual({
      text: "Couldn't reach plova. Check your internet connection and try again.",
      websiteReset: false,
    });
  });
});

describe("submit: create account", () => {
  it.each([
    [
      "missing name",
      { name: "  ", password: "long enough" },
      "Add the name your friends know you by.",
    ],
    [
      "7-character password",
      { name: "Ada", password: "1234567" },
      "Use at least 8 characters for your password.",
    ],
  ])("%s is refused before anything is sent", async (_name, patch, error) => {
    const auth = fakeAuth();
    const outcome = await submitSignIn(form({ mode: "signup", ...patch }), {
      auth,
      host,
      websiteUrl: SITE,
    });
    expect(outcome).toEqual({ kind: "invalid", error });
    expect(auth.signUp).not.toHaveBeenCalled();
  });

  it("signs up with the name cut to 40 characters and the confirmation address", async () => {
    const auth = fakeAuth();
    const name = "  " + "N".repeat(45) + "  ";
    await submitSignIn(form({ mode: "signup", name, password: "12345678" }), {
      auth,
      host,
      websiteUrl: SITE,
    });
    expect(auth.signUp).toHaveBeenCalledWith({
      email: "ada@example.com",
      password: "12345678",
      options: {
        emailRedirectTo: "https://plova.app/auth/callback?from=desktop",
        data: { display_name: "N".repeat(40) },
      },
    });
  });

  it.each([
    [
      "user without identities: existing account",
      { user: { identities: [] }, session: null },
      { kind: "existing-account", email: "ada@example.com" },
    ],
    [
      "no session: check your email",
      { user: { identities: [{ id: "1" }] }, session: null },
      {
        kind: "check-email",
        message: "We sent a link to ada@example.com. Open it to finish creating your account.",
      },
    ],
    [
      "with a session: signed in",
      { user: { identities: [{}] }, session: { access_token: "t" } },
      { kind: "signed-in" },
    ],
  ])("%s", async (_name, data, outcome) => {
    const auth = fakeAuth({ signUp: async () => ({ data, error: null }) });
    await expect(
      submitSignIn(form({ mode: "signup", name: "Ada", password: "12345678" }), {
        auth,
        host,
        websiteUrl: SITE,
      }),
    ).resolves.toEqual(outcome);
  });
});

describe("submit: reset", () => {
  beforeEach(() => vi.useFakeTimers());

  it("retries once after 1.5 s when the network failed", async () => {
    let calls = 0;
    const auth = fakeAuth({
      resetPasswordForEmail: async () => {
        calls += 1;
        return calls === 1
          ? { data: null, error: new AuthRetryableFetchError("Failed to fetch", 0) }
          : { data: {}, error: null };
      },
    });
    const outcome = submitSignIn(form({ mode: "reset" }), { auth, host, websiteUrl: SITE });
    await vi.advanceTimersByTimeAsync(1_499);
    expect(calls).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    await expect(outcome).resolves.toEqual({
      kind: "check-email",
      message: "If ada@example.com has an account, a reset link is on its way.",
    });
    expect(auth.resetPasswordForEmail).toHaveBeenLastCalledWith("ada@example.com", {
      redirectTo: "https://plova.app/reset-password?from=desktop",
    });
  });

  it("a second network failure is shown with the website-reset button", async () => {
    const auth = fakeAuth({
      resetPasswordForEmail: async () => ({ data: null, error: new TypeError("Failed to fetch") }),
    });
    const outcome = submitSignIn(form({ mode: "reset" }), { auth, host, websiteUrl: SITE }).catch(
      (e: unknown) => e,
    );
    await vi.advanceTimersByTimeAsync(1_500);
    expect(signInFailure(await outcome, "reset")).toEqual({
      text: networkFailureText(),
      websiteReset: true,
    });
    expect(auth.resetPasswordForEmail).toHaveBeenCalledTimes(2);
  });

  it("other failures are not retried", async () => {
    const auth = fakeAuth({
      resetPasswordForEmail: async () => ({
        data: null,
        error: new Error("email rate limit exceeded"),
      }),
    });
    const failure = await submitSignIn(form({ mode: "reset" }), {
      auth,
      host,
      websiteUrl: SITE,
    }).catch((e: unknown) => e);
    expect(signInFailure(failure, "reset").text).toBe(TOO_MANY_TRIES);
    expect(auth.resetPasswordForEmail).toHaveBeenCalledTimes(1);
  });
});

describe("error line", () => {
  it.each<[string, unknown, string]>([
    ["retryable fetch error", new AuthRetryableFetchError("{}", 502), networkFailureText()],
    ["aborted", new DOMException("aborted", "AbortError"), networkFailureText()],
    ["load failed", new Error("Load failed"), networkFailureText()],
    [
      "NetworkError",
      new Error("NetworkError when attempting to fetch resource."),
      networkFailureText(),
    ],
    ["couldn't reach", new Error("Couldn't reach us."), networkFailureText()],
    ["invalid login", new Error("Invalid login credentials"), PASSWORD_MISMATCH],
    ["rate limit", new Error("Request rate limit reached"), TOO_MANY_TRIES],
    ["too many", new Error("Too many requests"), TOO_MANY_TRIES],
    [
      "other message",
      new Error("Signups not allowed for this instance"),
      "Signups not allowed for this instance",
    ],
    ["no message", new Error(""), SUBMIT_FAILED],
  ])("%s", (_name, failure, text) => {
    expect(signInFailure(failure, "signin")).toEqual({ text, websiteReset: false });
  });

  it("offers 'Reset my password' only in sign-in mode after a mismatch or an existing account", () => {
    expect(offersPasswordReset("signin", PASSWORD_MISMATCH)).toBe(true);
    expect(
      offersPasswordReset(
        "signin",
        "You already have an account with a@b.c – maybe from Vantor. …",
      ),
    ).toBe(true);
    expect(offersPasswordReset("signup", PASSWORD_MISMATCH)).toBe(false);
    expect(offersPasswordReset("signin", TOO_MANY_TRIES)).toBe(false);
    expect(offersPasswordReset("signin", null)).toBe(false);
  });
});
