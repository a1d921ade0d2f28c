// What a submit of the sign-in form does in each mode, apart from the screen so it can be
// tested without one.
import type { HostBridge } from "../host/host-bridge";
import { delay, raceTimeout } from "../platform/time";
import {
  AUTH_TIMEOUT,
  NAME_MISSING,
  PASSWORD_TOO_SHORT,
  isAuthNetworkFailure,
  resetSentText,
  signUpSentText,
  type SignInMode,
} from "./sign-in-texts";

export const AUTH_RACE_MS = 20_000;
export const RESET_RETRY_MS = 1_500;
export const NAME_MAX = 40;
export const PASSWORD_MIN = 8;

interface AuthAnswer<T> {
  data: T;
  error: unknown;
}

interface SignedUp {
  user: { identities?: unknown[] | null } | null;
  session: unknown;
}

/** The password operations of the main window's auth client. */
export interface PasswordAuth {
  signInWithPassword(credentials: {
    email: string;
    password: string;
  }): PromiseLike<AuthAnswer<unknown>>;
  signUp(credentials: {
    email: string;
    password: string;
    options: { emailRedirectTo: string; data: { display_name: string } };
  }): PromiseLike<AuthAnswer<SignedUp>>;
  resetPasswordForEmail(
    email: string,
    options: { redirectTo: string },
  ): PromiseLike<AuthAnswer<unknown>>;
}

export interface SubmitForm {
  mode: SignInMode;
  email: string;
  password: string;
  name: string;
  remember: boolean;
}

export interface SubmitDeps {
  auth: PasswordAuth;
  host: HostBridge;
  websiteUrl: string;
  wait?: (ms: number) => Promise<void>;
}

export type SubmitOutcome =
  /** Nothing to do (no e-mail). */
  | { kind: "ignored" }
  /** Refused before anything was sent. */
  | { kind: "invalid"; error: string }
  /** Signed in or up with a session: the auth change takes the window on. */
  | { kind: "signed-in" }
  | { kind: "check-email"; message: string }
  /** Sign-up met an e-mail that already has an account. */
  | { kind: "existing-account"; email: string };

export function confirmationAddress(websiteUrl: string): string {
  return `${websiteUrl.replace(/\/+$/, "")}/auth/callback?from=desktop`;
}

export function resetAddress(websiteUrl: string): string {
  return confirmationAddress(websiteUrl).replace("/auth/callback", "/reset-password");
}

/** An auth request raced against 20 s; an answer carrying an error fails with it. */
async function authRequest<T>(request: PromiseLike<AuthAnswer<T>>): Promise<T> {
  const answer = await raceTimeout(request, AUTH_RACE_MS, AUTH_TIMEOUT);
  if (answer.error) throw answer.error;
  return answer.data;
}

/**
 * Runs one submit. Resolves with what the screen shows next; rejects with the auth failure,
 * which `signInFailure` turns into the error line.
 */
export async function submitSignIn(form: SubmitForm, deps: SubmitDeps): Promise<SubmitOutcome> {
  const email = form.email.trim();
  if (!email) return { kind: "ignored" };
  const wait = deps.wait ?? delay;

  if (form.mode === "signin") {
    await authRequest(deps.auth.signInWithPassword({ email, password: form.password }));
    if (deps.host.available) {
      try {
        if (form.remember) {
          await deps.host.invoke("save_login", { email, password: form.password });
        } else {
          await deps.host.invoke("forget_login");
        }
      } catch {
        // The sign-in stands even when the password store refuses.
      }
    }
    return { kind: "signed-in" };
  }

  if (form.mode === "signup") {
    const name = form.name.trim();
    if (!name) return { kind: "invalid", error: NAME_MISSING };
    if ([...form.password].length < PASSWORD_MIN)
      return { kind: "invalid", error: PASSWORD_TOO_SHORT };
    const data = await authRequest(
      deps.auth.signUp({
        email,
        password: form.password,
        options: {
          emailRedirectTo: confirmationAddress(deps.websiteUrl),
          data: { display_name: [...name].slice(0, NAME_MAX).join("") },
        },
      }),
    );
    const identities = data.user?.identities;
    if (data.user && !data.session && Array.isArray(identities) && identities.length === 0) {
      return { kind: "existing-account", email };
    }
    if (!data.session) return { kind: "check-email", message: signUpSentText(email) };
    return { kind: "signed-in" };
  }

  const sendReset = () =>
    authRequest(
      deps.auth.resetPasswordForEmail(email, { redirectTo: resetAddress(deps.websiteUrl) }),
    );
  try {
    await sendReset();
  } catch (failure) {
    if (!isAuthNetworkFailure(failure)) throw failure;
    await wait(RESET_RETRY_MS);
    await sendReset();
  }
  return { kind: "check-email", message: resetSentText(email) };
}
