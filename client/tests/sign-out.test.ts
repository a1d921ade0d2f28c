import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { host } from "../core/host/host-bridge";
import { SIGN_OUT_WAIT_MS, onSignOut, signOutHere } from "../core/signin/sign-out";
import { installFakeHost, type FakeHost } from "./fake-host";

let fake: FakeHost;
beforeEach(() => {
  vi.useFakeTimers();
  fake = installFakeHost("main");
  localStorage.clear();
  localStorage.setItem("qbz.draft.anon.auth", '{"email":"a@b.c"}');
  localStorage.setItem("qbz.draft.u1.chat:9", '{"text":"hi"}');
  localStorage.setItem("qbz-desktop-auth", "{}");
  localStorage.setItem("qbz-desktop-auth-code-verifier", "v");
  localStorage.setItem("qbz-desktop-auth-user", "{}");
  localStorage.setItem("qbz.desktop.device", "keep");
});
afterEach(() => {
  fake.remove();
  vi.useRealTimers();
});

function deps(signOut: () => Promise<{ error: unknown }>) {
  return {
    auth: { signOut: vi.fn(signOut) },
    stopAutoRefresh: vi.fn(async () => undefined),
    host,
    reload: vi.fn(),
  };
}

describe("sign-out", () => {
  it("confirmed: empties drafts, runs clean-ups, closes chat windows, unread 0, no reload", async () => {
    const cleanup = vi.fn();
    const stop = onSignOut(cleanup);
    const d = deps(async () => ({ error: null }));
    await expect(signOutHere(d)).resolves.toBe(true);
    stop();
    expect(d.auth.signOut).toHaveBeenCalledWith({ scope: "local" });
    expect(cleanup).toHaveBeenCalledTimes(1);
    expect(Object.keys(localStorage).filter((k) => k.startsWith("qbz.draft."))).toEqual([]);
    expect(fake.calls.map((c) => c.command)).toEqual(["close_chat_windows", "set_unread"]);
    expect(fake.commands("set_unread")).toEqual([{ count: 0 }]);
    expect(d.reload).not.toHaveBeenCalled();
    expect(d.stopAutoRefresh).not.toHaveBeenCalled();
  });

  it("unconfirmed within 6 s: stops refreshing, removes the stored session and reloads", async () => {
    const d = deps(() => new Promise(() => {}));
    const done = signOutHere(d);
    await vi.advanceTimersByTimeAsync(SIGN_OUT_WAIT_MS - 1);
    expect(d.reload).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    await expect(done).resolves.toBe(false);
    expect(d.stopAutoRefresh).toHaveBeenCalled();
    expect(Object.keys(localStorage)).toEqual(["qbz.desktop.device"]);
    expect(fake.commands("set_unread")).toEqual([{ count: 0 }]);
    expect(d.reload).toHaveBeenCalledTimes(1);
  });

  it("an error answer counts as unconfirmed", async () => {
    const d = deps(async () => ({ error: new Error("Failed to fetch") }));
    await expect(signOutHere(d)).resolves.toBe(false);
    expect(localStorage.getItem("qbz-desktop-auth")).toBeNull();
    expect(d.reload).toHaveBeenCalled();
  });

  it("session only: leaves drafts and chat windows alone", async () => {
    const d = deps(async () => ({ error: null }));
    await expect(signOutHere(d, { sessionOnly: true })).resolves.toBe(true);
    expect(localStorage.getItem("qbz.draft.u1.chat:9")).not.toBeNull();
    expect(fake.calls.map((c) => c.command)).toEqual(["set_unread"]);
  });
});
