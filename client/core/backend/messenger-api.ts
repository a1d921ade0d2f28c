// The client's one backend layer. Every feature adds its operations on top of this common
// machinery: the current user, authenticated web-API calls, JSON calls and result unwrapping,
// all failing with MessengerError through the one failure mapping.
import type { SupabaseClient } from "@supabase/supabase-js";
import type { AuthFace, BackendConnection } from "./connection";
import {
  MessengerError,
  SIGN_IN_FIRST_TEXT,
  SIGNED_OUT_TEXT,
  TRY_AGAIN_TEXT,
  toMessengerError,
} from "./messenger-error";

export interface BackendResult<T> {
  data: T;
  error: unknown;
}

type Fetch = typeof fetch;

export class MessengerApi {
  /** REST, procedures, realtime and storage of the backend. */
  readonly db: SupabaseClient;
  readonly auth: AuthFace;
  private siteBase = "";
  private readonly fetchImpl: Fetch;

  constructor(connection: Pick<BackendConnection, "client" | "auth">, fetchImpl?: Fetch) {
    this.db = connection.client;
    this.auth = connection.auth;
    this.fetchImpl = fetchImpl ?? ((input, init) => fetch(input, init));
  }

  /** Remembers the web API base (the product website), trailing "/" removed. */
  useSite(base: string): void {
    this.siteBase = base.replace(/\/+$/, "");
  }

  /** The web API base given to `useSite`. */
  get site(): string {
    return this.siteBase;
  }

  private async accessToken(): Promise<string | null> {
    try {
      const { data } = await this.auth.getSession();
      return data.session?.access_token || null;
    } catch {
      return null;
    }
  }

  /** The signed-in user's id; fails with "Sign in first." without a session. */
  async currentUserId(): Promise<string> {
    let id: string | undefined;
    try {
      const { data } = await this.auth.getSession();
      id = data.session?.user?.id;
    } catch {
      id = undefined;
    }
    if (!id) throw new MessengerError(SIGN_IN_FIRST_TEXT, true, "signed_out");
    return id;
  }

  /**
   * A web-API request carrying the session's bearer token. Without a session it returns null.
   * On HTTP 401 it refreshes the session once and repeats the request with the new token; when
   * that gives no token it returns the 401 answer if a session still exists, else null.
   */
  async authedFetch(url: string, init: RequestInit = {}): Promise<Response | null> {
    const token = await this.accessToken();
    if (!token) return null;
    const first = await this.fetchImpl(url, withBearer(init, token));
    if (first.status !== 401) return first;
    let renewed: string | null = null;
    try {
      const refreshed = await this.auth.refreshSession?.();
      renewed = refreshed?.data.session?.access_token || null;
    } catch {
      renewed = null;
    }
    if (renewed) return this.fetchImpl(url, withBearer(init, renewed));
    return (await this.accessToken()) ? first : null;
  }

  /**
   * POSTs `body` as JSON (GET without a body) to the web API and answers the JSON reply.
   * Fails with MessengerError: mapped transport failures, `signed_out`, or the HTTP status.
   */
  async jsonCall<T = unknown>(url: string, body?: unknown): Promise<T> {
    const init: RequestInit =
      body === undefined
        ? { method: "GET" }
        : {
            method: "POST",
            headers: { "Content-Type": "application/json" },
            body: JSON.stringify(body),
          };
    let response: Response | null;
    try {
      response = await this.authedFetch(url, init);
    } catch (failure) {
      throw toMessengerError(failure);
    }
    if (!response) throw new MessengerError(SIGNED_OUT_TEXT, true, "signed_out");
    const reply = await readJson(response);
    if (!response.ok) {
      const error =
        reply && typeof reply === "object" ? (reply as { error?: unknown }).error : undefined;
      if (typeof error === "string" && error) {
        throw new MessengerError(error, true, String(response.status));
      }
      throw new MessengerError(TRY_AGAIN_TEXT, false, String(response.status));
    }
    return (reply ?? {}) as T;
  }

  /** The data of a REST, procedure or storage answer; its error raised through the mapping. */
  async unwrap<T>(request: PromiseLike<BackendResult<T>>): Promise<T> {
    let result: BackendResult<T>;
    try {
      result = await request;
    } catch (failure) {
      throw toMessengerError(failure);
    }
    if (result.error) throw toMessengerError(result.error);
    return result.data;
  }
}

function withBearer(init: RequestInit, token: string): RequestInit {
  const headers = new Headers(init.headers);
  headers.set("Authorization", `Bearer ${token}`);
  return { ...init, headers };
}

async function readJson(response: Response): Promise<unknown> {
  try {
    return await response.json();
  } catch {
    return null;
  }
}
