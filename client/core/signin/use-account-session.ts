// The main window's account session: waits for the auth client's first answer (at most 8 s),
// follows every auth change, and keeps the host informed so chat windows can borrow it.
import { useEffect, useState } from "react";
import type { AuthFace } from "../backend/connection";
import { toSessionRecord, type SessionLike } from "../backend/session-record";
import type { HostBridge } from "../host/host-bridge";

export const FIRST_ANSWER_WAIT_MS = 8_000;

/** undefined while the first answer is awaited, null when signed out. */
export type AccountSession = SessionLike | null | undefined;

export function sessionText(session: SessionLike | null): string | null {
  return session ? JSON.stringify(toSessionRecord(session)) : null;
}

export function useAccountSession(auth: AuthFace | null, host: HostBridge): AccountSession {
  const [session, setSession] = useState<AccountSession>(undefined);

  useEffect(() => {
    if (!auth) return;
    void host.send("set_unread", { count: 0 });
    let known = false;
    const settle = (next: SessionLike | null) => {
      known = true;
      setSession(next);
      void host.send("share_session", { session: sessionText(next) });
      if (!next) void host.send("set_unread", { count: 0 });
    };
    // Don't call the auth client from inside this callback: it runs under the auth lock.
    const { data } = auth.onAuthStateChange((_event, next) => settle(next ?? null));
    const fallback = setTimeout(() => {
      if (!known) settle(null);
    }, FIRST_ANSWER_WAIT_MS);
    const stopListening = host.listen("session-refresh-needed", () => {
      Promise.resolve()
        .then(() => auth.refreshSession?.())
        .catch(() => undefined);
    });
    return () => {
      data.subscription.unsubscribe();
      clearTimeout(fallback);
      stopListening();
    };
  }, [auth, host]);

  return auth ? session : null;
}
