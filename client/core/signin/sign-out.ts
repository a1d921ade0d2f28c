// Signing out of this computer. It must end signed out even when the auth service can't
// confirm: then the stored session is removed by hand and the page reloads.
import { AUTH_STORAGE_KEY, type AuthFace } from "../backend/connection";
import { clearAllDrafts } from "../drafts/draft-store";
import type { HostBridge } from "../host/host-bridge";
import { removeStorage } from "../platform/safe-storage";
import { raceTimeout } from "../platform/time";

export const SIGN_OUT_WAIT_MS = 6_000;

const cleanups = new Set<() => void>();

/**
 * Registers work done first at every sign-out (dropping caches of the signed-in user, forgetting
 * remembered chat windows …). Returns the function that unregisters it.
 */
export function onSignOut(cleanup: () => void): () => void {
  cleanups.add(cleanup);
  return () => cleanups.delete(cleanup);
}

export interface SignOutDeps {
  auth: Pick<AuthFace, "signOut">;
  stopAutoRefresh(): Promise<void>;
  host: HostBridge;
  reload(): void;
}

export interface SignOutOptions {
  /**
   * Only end the session (the local sign-out used when the messenger can't even open): drafts,
   * caches and chat windows are left alone.
   */
  sessionOnly?: boolean;
}

/** Returns whether the auth service confirmed the sign-out. */
export async function signOutHere(
  deps: SignOutDeps,
  options: SignOutOptions = {},
): Promise<boolean> {
  if (!options.sessionOnly) {
    clearAllDrafts();
    for (const cleanup of [...cleanups]) {
      try {
        cleanup();
      } catch (failure) {
        console.warn("sign-out clean-up failed", failure);
      }
    }
    void deps.host.send("close_chat_windows");
  }

  let confirmed = false;
  try {
    const answer = await raceTimeout(
      deps.auth.signOut({ scope: "local" }),
      SIGN_OUT_WAIT_MS,
      "Sign-out timed out",
    );
    confirmed = !answer.error;
  } catch {
    confirmed = false;
  }

  if (!confirmed) {
    try {
      await deps.stopAutoRefresh();
    } catch {
      // Removing the stored session below is what matters.
    }
    for (const suffix of ["", "-code-verifier", "-user"]) removeStorage(AUTH_STORAGE_KEY + suffix);
  }
  await deps.host.send("set_unread", { count: 0 });
  if (!confirmed) deps.reload();
  return confirmed;
}
