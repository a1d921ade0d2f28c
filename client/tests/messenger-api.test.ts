import { describe, expect, it, vi } from "vitest";
import type { SupabaseClient } from "@supabase/supabase-js";
import type { AuthFace } from "../core/backend/connection";
import { MessengerApi } from "../core/backend/messenger-api";
import { MessengerError, OFFLINE_TEXT } from "../core/backend/messenger-error";
import type { SessionLike } from "../core/backend/session-record";

function fakeAuth(initial: SessionLike | null, refreshed: SessionLike | null = null) {
  let session = initial;
  const auth: AuthFace = {
    getSession: vi.fn(async () => ({ data: { session }, error: null })),
    onAuthStateChange: () => ({ data: { subscription: { unsubscribe() {} } } }),
    signOut: async () => ({ error: null }),
    refreshSession: vi.fn(async () => {
      session = refreshed;
      return { data: { session: refreshed }, error: null };
    }),
  };
  return auth;
}

const session = (token: string): SessionLike => ({
  access_token: token,
  expires_at: null,
  user: { id: "user-7" },
});

function api(auth: AuthFace, fetchImpl: typeof fetch) {
  return new MessengerApi({ client: {} as SupabaseClient, auth }, fetchImpl);
}

const json = (status: number, body: unknown) =>
  new Response(typeof body === "string" ? body : JSON.stringify(body), { status });

describe("MessengerApi common operations", () => {
  it("current user id, or 'Sign in first.' without a session", async () => {
    await expect(api(fakeAuth(session("t")), fetch).currentUserId()).resolves.toBe("user-7");
    const failure = await api(fakeAuth(null), fetch)
      .currentUserId()
      .catch((e: unknown) => e);
    expect(failure).toMatchObject({
      message: "Sign in first.",
      friendly: true,
      code: "signed_out",
    });
  });

  it("useSite drops trailing slashes", () => {
    const messenger = api(fakeAuth(null), fetch);
    messenger.useSite("https://plova.app//");
    expect(messenger.site).toBe("https://plova.app");
  });

  it("sends the bearer token with the caller's headers", async () => {
    const seen: Headers[] = [];
    const fetchImpl = vi.fn(async (_url: RequestInfo | URL, init?: RequestInit) => {
      seen.push(new Headers(init?.headers));
      return json(200, {});
    });
    const messenger = api(fakeAuth(session("tok-1")), fetchImpl as typeof fetch);
    await messenger.authedFetch("https://plova.app/api/x", { headers: { "X-Extra": "1" } });
    expect(seen[0].get("Authorization")).toBe("Bearer tok-1");
    expect(seen[0].get("X-Extra")).toBe("1");
  });

  it("answers nothing without a session and sends nothing", async () => {
    const fetchImpl = vi.fn();
    await expect(api(fakeAuth(null), fetchImpl).authedFetch("https://x/api")).resolves.toBeNull();
    expect(fetchImpl).not.toHaveBeenCalled();
  });

  it("on 401 refreshes once and repeats with the new token", async () => {
    const tokens: Array<string | null> = [];
    const fetchImpl = vi.fn(async (_url: RequestInfo | URL, init?: RequestInit) => {
      const token = new Headers(init?.headers).get("Authorization");
      tokens.push(token);
      return token === "Bearer new" ? json(200, { ok: 1 }) : json(401, { error: "expired" });
    });
    const auth = fakeAuth(session("old"), session("new"));
    const response = await api(auth, fetchImpl as typeof fetch).authedFetch("https://x/api");
    expect(response?.status).toBe(200);
    expect(tokens).toEqual(["Bearer old", "Bearer new"]);
    expect(auth.refreshSession).toHaveBeenCalledTimes(1);
  });

  it("on 401 with a failed refresh answers the 401 while a session exists, else nothing", async () => {
    const unauthorized = vi.fn(async () => json(401, {}));
    const keepsSession = fakeAuth(session("old"), null);
    keepsSession.refreshSession = vi.fn(async () => ({
      data: { session: null },
      error: new Error("x"),
    }));
    const kept = await api(keepsSession, unauthorized as typeof fetch).authedFetch("https://x/api");
    expect(kept?.status).toBe(401);
    const lost = await api(
      fakeAuth(session("old"), null),
      unauthorized as typeof fetch,
    ).authedFetch("https://x/api");
    expect(lost).toBeNull();
    expect(unauthorized).toHaveBeenCalledTimes(2);
  });

  it("JSON call: POST with a body, GET without, and the reply's JSON", async () => {
    const requests: RequestInit[] = [];
    const fetchImpl = vi.fn(async (_url: RequestInfo | URL, init?: RequestInit) => {
      requests.push(init ?? {});
      return json(200, { answer: 42 });
    });
    const messenger = api(fakeAuth(session("t")), fetchImpl as typeof fetch);
    await expect(messenger.jsonCall("https://x/api", { q: 1 })).resolves.toEqual({ answer: 42 });
    await expect(messenger.jsonCall("https://x/api")).resolves.toEqual({ answer: 42 });
    expect(requests[0].method).toBe("POST");
    expect(requests[0].body).toBe('{"q":1}');
    expect(new Headers(requests[0].headers).get("Content-Type")).toBe("application/json");
    expect(requests[1].method).toBe("GET");
    expect(requests[1].body).toBeUndefined();
  });

  it.each<[string, Response | Error | null, Partial<MessengerError> | object]>([
    ["unreadable 2xx body is an empty object", json(200, "<html>"), {}],
    [
      "error text of the answer",
      json(409, { error: "Already invited." }),
      { message: "Already invited.", friendly: true, code: "409" },
    ],
    [
      "non-2xx without error text",
      json(500, "oops"),
      { message: "That didn't go through. Try again.", friendly: false, code: "500" },
    ],
    [
      "transport failure",
      new TypeError("Failed to fetch"),
      { message: OFFLINE_TEXT, code: "offline" },
    ],
  ])("JSON call: %s", async (_name, outcome, expected) => {
    const fetchImpl = vi.fn(async () => {
      if (outcome instanceof Error) throw outcome;
      return outcome!;
    });
    const call = api(fakeAuth(session("t")), fetchImpl as unknown as typeof fetch).jsonCall(
      "https://x/api",
      {},
    );
    if (outcome instanceof Response && outcome.ok) await expect(call).resolves.toEqual(expected);
    else await expect(call).rejects.toMatchObject(expected);
  });

  it("JSON call without a session fails as signed out", async () => {
    const call = api(fakeAuth(null), vi.fn()).jsonCall("https://x/api");
    await expect(call).rejects.toMatchObject({
      message: "You've been signed out. Sign in again to carry on.",
      code: "signed_out",
    });
  });

  it("unwraps data, and raises a REST error through the mapping", async () => {
    const messenger = api(fakeAuth(null), vi.fn());
    await expect(messenger.unwrap(Promise.resolve({ data: [1], error: null }))).resolves.toEqual([
      1,
    ]);
    await expect(
      messenger.unwrap(
        Promise.resolve({ data: null, error: { code: "P0001", message: "Not your friend." } }),
      ),
    ).rejects.toMatchObject({ message: "Not your friend.", friendly: true, code: "P0001" });
  });
});
