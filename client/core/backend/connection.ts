// Makes the backend connection of a window: the main window's own signed-in client, or a chat
// window's client on the borrowed session. Both expose the same small `auth` face so the backend
// layer doesn't care which window it runs in.
import { createClient, type SupabaseClient } from "@supabase/supabase-js";
import type { HostBridge } from "../host/host-bridge";
import { createAuthLock } from "./auth-lock";
import { createBorrowedSession, type BorrowedSession } from "./borrowed-session";
import type { SessionLike } from "./session-record";

export const AUTH_STORAGE_KEY = "qbz-desktop-auth";

type AuthChange = (event: string, session: SessionLike | null) => void;

/** The session operations the rest of the client may use, whatever window it runs in. */
export interface AuthFace {
  getSession(): Promise<{ data: { session: SessionLike | null }; error: unknown }>;
  onAuthStateChange(callback: AuthChange): { data: { subscription: { unsubscribe(): void } } };
  signOut(options?: { scope?: "global" | "local" | "others" }): Promise<{ error: unknown }>;
  /** Main window only: a chat window's token is refreshed by the main window. */
  refreshSession?(): Promise<{ data: { session: SessionLike | null }; error: unknown }>;
}

export interface BackendConnection {
  /** REST, procedures, realtime and storage. Don't use `client.auth` directly: use `auth`. */
  client: SupabaseClient;
  auth: AuthFace;
  /** The checked backend address and publishable key. */
  url: string;
  publishableKey: string;
}

export interface ConnectionSettings {
  url: string;
  key: string;
  /** Whether the heartbeat worker probe succeeded. */
  heartbeatWorker: boolean;
  /** Address of the heartbeat worker file. */
  workerUrl: string;
}

function realtimeOptions(settings: ConnectionSettings) {
  return settings.heartbeatWorker ? { worker: true, workerUrl: settings.workerUrl } : {};
}

export interface MainConnection extends BackendConnection {
  /** Stops the auth client's refresh timer (used when a sign-out can't be confirmed). */
  stopAutoRefresh(): Promise<void>;
}

export function connectMainWindow(settings: ConnectionSettings): MainConnection {
  const client = createClient(settings.url, settings.key, {
    auth: {
      persistSession: true,
      autoRefreshToken: true,
      detectSessionInUrl: false,
      storageKey: AUTH_STORAGE_KEY,
      lock: createAuthLock(),
    },
    realtime: realtimeOptions(settings),
  });
  return {
    client,
    auth: client.auth as unknown as AuthFace,
    url: settings.url,
    publishableKey: settings.key,
    stopAutoRefresh: () => client.auth.stopAutoRefresh(),
  };
}

export interface ChatConnection extends BackendConnection {
  borrowed: BorrowedSession;
}

export function connectChatWindow(settings: ConnectionSettings, host: HostBridge): ChatConnection {
  const borrowed = createBorrowedSession(host, settings.key);
  const client = createClient(settings.url, settings.key, {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
    accessToken: () => borrowed.accessToken(),
    realtime: realtimeOptions(settings),
  });
  borrowed.onChange((session) => {
    if (session) void client.realtime.setAuth(session.access_token);
  });
  const auth: AuthFace = {
    async getSession() {
      // Through the token provider, so a stale token is refreshed by the main window first.
      await borrowed.accessToken();
      return { data: { session: await borrowed.session() }, error: null };
    },
    onAuthStateChange() {
      // Accepted and never fires: a chat window follows the main window's session through
      // the host instead (and closes when it ends).
      return { data: { subscription: { unsubscribe() {} } } };
    },
    async signOut() {
      return { error: null };
    },
  };
  return { client, auth, borrowed, url: settings.url, publishableKey: settings.key };
}
