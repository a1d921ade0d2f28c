// The sign-in screen's texts and the mapping of auth failures to the error line.
import { isAuthRetryableFetchError } from "@supabase/supabase-js";
import { BRAND } from "../brand";

export type SignInMode = "signin" | "signup" | "reset";

export const NAME_MISSING = "Add the name your friends know you by.";
export const PASSWORD_TOO_SHORT = "Use at least 8 characters for your password.";
export const PASSWORD_MISMATCH =
  "That email and password don't match. If you've used Vantor, it's the same account – sign in with your Vantor password, or reset it.";
export const TOO_MANY_TRIES = "Too many tries – wait a minute and try again.";
export const SUBMIT_FAILED =
  "That didn't go through. Check your internet connection and try again.";
export const AUTH_TIMEOUT = "Couldn't reach us.";
export const ALREADY_HAVE_ACCOUNT_START = "You already have an account";

export function networkFailureText(): string {
  return `Couldn't reach ${BRAND.name}. Check your internet connection and try again.`;
}

export function existingAccountText(email: string): string {
  return `You already have an account with ${email} – maybe from Vantor. Sign in below with the same password, or reset it.`;
}

export function signUpSentText(email: string): string {
  return `We sent a link to ${email}. Open it to finish creating your account.`;
}

export function resetSentText(email: string): string {
  return `If ${email} has an account, a reset link is on its way.`;
}

export const HEADINGS: Record<SignInMode, string> = {
  signin: "Welcome back",
  signup: `Join ${BRAND.name}`,
  reset: "Reset your password",
};

export const MAIN_BUTTONS: Record<SignInMode, string> = {
  signin: "Sign in",
  signup: "Create account",
  reset: "Send reset link",
};

export function rememberMeLabel(userAgent: string): string {
  return /Mac/i.test(userAgent) ? "Remember me on this Mac" : "Remember me on this computer";
}

function messageOf(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  if (failure && typeof failure === "object" && "message" in failure) {
    const message = (failure as { message: unknown }).message;
    return typeof message === "string" ? message : "";
  }
  return typeof failure === "string" ? failure : "";
}

/** True when the auth service couldn't be reached (including our own 20 s time-out). */
export function isAuthNetworkFailure(failure: unknown): boolean {
  if (isAuthRetryableFetchError(failure)) return true;
  if (
    failure &&
    typeof failure === "object" &&
    (failure as { name?: unknown }).name === "AbortError"
  ) {
    return true;
  }
  return /load failed|failed to fetch|network ?error|couldn['’]t reach/i.test(messageOf(failure));
}

export interface SignInFailure {
  text: string;
  /** Offer "Reset on the website instead". */
  websiteReset: boolean;
}

/** The error line for a failed submit; the first matching rule wins. */
export function signInFailure(failure: unknown, mode: SignInMode): SignInFailure {
  if (isAuthNetworkFailure(failure)) {
    return { text: networkFailureText(), websiteReset: mode === "reset" };
  }
  const message = messageOf(failure);
  if (/invalid login/i.test(message)) return { text: PASSWORD_MISMATCH, websiteReset: false };
  if (/rate limit|too many/i.test(message)) return { text: TOO_MANY_TRIES, websiteReset: false };
  return { text: message || SUBMIT_FAILED, websiteReset: false };
}

/** Whether "Reset my password" follows the error line. */
export function offersPasswordReset(mode: SignInMode, errorText: string | null): boolean {
  return (
    mode === "signin" &&
    errorText !== null &&
    (errorText === PASSWORD_MISMATCH || errorText.startsWith(ALREADY_HAVE_ACCOUNT_START))
  );
}
