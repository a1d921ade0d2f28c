import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AuthFace } from "../core/backend/connection";
import type { SessionLike } from "../core/backend/session-record";
import { host } from "../core/host/host-bridge";
import { FIRST_ANSWER_WAIT_MS, useAccountSession } from "../core/signin/use-account-session";
import { installFakeHost, type FakeHost } from "./fake-host";

type Change = (event: string, session: SessionLike | null) => void;

function fakeAuth() {
  let emit: Change = () => {};
  const auth: AuthFace = {
    getSession: async () => ({ data: { session: null }, error: null }),
    onAuthStateChange: (callback) => {
      emit = callback;
      return { data: { subscription: { unsubscribe: () => (emit = () => {}) } } };
    },
    signOut: async () => ({ error: null }),
    refreshSession: vi.fn(async () => ({ data: { session: null }, error: null })),
  };
  return { auth, emit: (event: string, session: SessionLike | null) => emit(event, session) };
}

const session: SessionLike = {
  access_token: "tok",
  expires_at: 1_900_000_000,
  user: { id: "u-1", email: "ada@example.com" },
};

let fake: FakeHost;
beforeEach(() => {
  vi.useFakeTimers();
  fake = installFakeHost("main");
});
afterEach(() => {
  fake.remove();
  vi.useRealTimers();
});

describe("account session of the main window", () => {
  it("tells the host unread 0 at start and shares every session change", () => {
    const { auth, emit } = fakeAuth();
    const { result } = renderHook(() => useAccountSession(auth, host));
    expect(result.current).toBeUndefined();
    expect(fake.commands("set_unread")).toEqual([{ count: 0 }]);
    expect(fake.commands("share_session")).toEqual([]);

    act(() => emit("INITIAL_SESSION", session));
    expect(result.current).toEqual(session);
    expect(fake.commands("share_session")).toEqual([
      {
        session: JSON.stringify({
          access_token: "tok",
          expires_at: 1_900_000_000,
          user: { id: "u-1" },
        }),
      },
    ]);

    act(() => emit("SIGNED_OUT", null));
    expect(result.current).toBeNull();
    expect(fake.commands("share_session")[1]).toEqual({ session: null });
    expect(fake.commands("set_unread")).toEqual([{ count: 0 }, { count: 0 }]);
  });

  it("treats a silent auth client as signed out after 8 s; a later answer still signs in", () => {
    const { auth, emit } = fakeAuth();
    const { result } = renderHook(() => useAccountSession(auth, host));
    act(() => vi.advanceTimersByTime(FIRST_ANSWER_WAIT_MS - 1));
    expect(result.current).toBeUndefined();
    act(() => vi.advanceTimersByTime(1));
    expect(result.current).toBeNull();
    expect(fake.commands("share_session")).toEqual([{ session: null }]);
    act(() => emit("INITIAL_SESSION", session));
    expect(result.current).toEqual(session);
  });

  it("refreshes the session when the host asks, ignoring failures", async () => {
    const { auth, emit } = fakeAuth();
    auth.refreshSession = vi.fn(async () => {
      throw new Error("offline");
    });
    renderHook(() => useAccountSession(auth, host));
    act(() => emit("INITIAL_SESSION", session));
    fake.fire("session-refresh-needed", null);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(auth.refreshSession).toHaveBeenCalledTimes(1);
  });
});
