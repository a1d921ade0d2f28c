// The session a chat window borrows from the main window through the host. Chat windows never
// sign in; they ask the host for the main window's session and follow its updates.
import type { HostBridge } from "../host/host-bridge";
import { parseSessionRecord, type SessionRecord } from "./session-record";

export const FRESH_MARGIN_MS = 60_000;
export const REFRESH_WAIT_MS = 8_000;

export interface BorrowedSession {
  /** Token provider for the backend client: the current access token, else the publishable key. */
  accessToken(): Promise<string>;
  /** The borrowed session once the host has answered (or none). */
  session(): Promise<SessionRecord | null>;
  /** Called with every session the host relays; returns the unsubscribe function. */
  onChange(listener: (session: SessionRecord | null) => void): () => void;
  /** Stops listening to the host. */
  close(): void;
}

/** No expiry, or an expiry more than a minute ahead. */
export function isFresh(session: SessionRecord, now: number): boolean {
  return session.expires_at === null || session.expires_at * 1000 - now > FRESH_MARGIN_MS;
}

export function createBorrowedSession(
  host: HostBridge,
  publishableKey: string,
  now: () => number = Date.now,
): BorrowedSession {
  let current: SessionRecord | null = null;
  // An update that arrives before the first answer is newer than that answer.
  let updatedByEvent = false;
  const waiters = new Set<() => void>();
  let pendingRefresh: Promise<void> | null = null;
  const listeners = new Set<(session: SessionRecord | null) => void>();

  const stopListening = host.listen("session-updated", (payload) => {
    current = parseSessionRecord(payload);
    updatedByEvent = true;
    for (const wake of [...waiters]) wake();
    for (const listener of [...listeners]) listener(current);
  });

  const firstAnswer: Promise<void> = host.invoke("shared_session").then(
    (answer) => {
      if (!updatedByEvent) current = parseSessionRecord(answer);
    },
    () => undefined,
  );

  // Resolves once a relayed session is fresh or gone, or after the wait runs out.
  function waitForFreshSession(): Promise<void> {
    return new Promise((resolve) => {
      const wake = () => {
        if (current === null || isFresh(current, now())) done();
      };
      const done = () => {
        clearTimeout(timer);
        waiters.delete(wake);
        resolve();
      };
      const timer = setTimeout(done, REFRESH_WAIT_MS);
      waiters.add(wake);
    });
  }

  return {
    async accessToken() {
      await firstAnswer;
      if (current && !isFresh(current, now())) {
        // Requests that find the token stale together share one request to the host.
        if (!pendingRefresh) {
          void host.send("request_session_refresh");
          pendingRefresh = waitForFreshSession().finally(() => (pendingRefresh = null));
        }
        await pendingRefresh;
      }
      return current?.access_token ?? publishableKey;
    },
    async session() {
      await firstAnswer;
      return current;
    },
    onChange(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    close() {
      stopListening();
      listeners.clear();
    },
  };
}
