import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { REFRESH_WAIT_MS, createBorrowedSession } from "../core/backend/borrowed-session";
import { host } from "../core/host/host-bridge";
import { installFakeHost, type FakeHost } from "./fake-host";

const KEY = "sb_publishable_" + "k".repeat(31);
const NOW = Date.UTC(2026, 0, 1, 12, 0, 0);
const record = (token: string, expiresInMs: number | null) =>
  JSON.stringify({
    access_token: token,
    expires_at: expiresInMs === null ? null : (Date.now() + expiresInMs) / 1000,
    user: { id: "user-1" },
  });

let fake: FakeHost;

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOW);
  fake = installFakeHost("chat-friend-1");
});

afterEach(() => {
  fake.remove();
  vi.useRealTimers();
});

describe("borrowed session", () => {
  it("answers a fresh token straight away, without asking for a refresh", async () => {
    fake.answers.set("shared_session", () => record("fresh", 120_000));
    const borrowed = createBorrowedSession(host, KEY);
    await expect(borrowed.accessToken()).resolves.toBe("fresh");
    expect(fake.commands("request_session_refresh")).toHaveLength(0);
  });

  it("counts a session without expiry as fresh", async () => {
    fake.answers.set("shared_session", () => record("forever", null));
    await expect(createBorrowedSession(host, KEY).accessToken()).resolves.toBe("forever");
  });

  it("answers the publishable key without a session", async () => {
    fake.answers.set("shared_session", () => null);
    await expect(createBorrowedSession(host, KEY).accessToken()).resolves.toBe(KEY);
  });

  it("asks for a refresh when the token expires within a minute and uses the relayed one", async () => {
    fake.answers.set("shared_session", () => record("stale", 30_000));
    const borrowed = createBorrowedSession(host, KEY);
    const token = borrowed.accessToken();
    await vi.advanceTimersByTimeAsync(0);
    expect(fake.commands("request_session_refresh")).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(2_000);
    // A relayed session that is still stale doesn't end the wait.
    fake.fire("session-updated", record("still-stale", 59_000));
    await vi.advanceTimersByTimeAsync(1_000);
    let settled = false;
    void token.then(() => (settled = true));
    await vi.advanceTimersByTimeAsync(0);
    expect(settled).toBe(false);
    fake.fire("session-updated", record("renewed", 3_600_000));
    await expect(token).resolves.toBe("renewed");
  });

  it("gives up after 8 s and goes out with the stale token", async () => {
    fake.answers.set("shared_session", () => record("stale", 30_000));
    const token = createBorrowedSession(host, KEY).accessToken();
    let settled = false;
    void token.then(() => (settled = true));
    await vi.advanceTimersByTimeAsync(REFRESH_WAIT_MS - 1);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await expect(token).resolves.toBe("stale");
  });

  it("stops waiting when the session ends and answers the publishable key", async () => {
    fake.answers.set("shared_session", () => record("stale", 10_000));
    const token = createBorrowedSession(host, KEY).accessToken();
    await vi.advanceTimersByTimeAsync(100);
    fake.fire("session-updated", null);
    await expect(token).resolves.toBe(KEY);
  });

  it("keeps an update that arrived before the first answer, and tells listeners", async () => {
    let answer!: (value: unknown) => void;
    fake.answers.set("shared_session", () => new Promise((resolve) => (answer = resolve)));
    const borrowed = createBorrowedSession(host, KEY);
    const seen: Array<string | null> = [];
    borrowed.onChange((session) => seen.push(session?.access_token ?? null));
    await vi.advanceTimersByTimeAsync(0);
    fake.fire("session-updated", record("newer", 600_000));
    answer(record("older", 600_000));
    await expect(borrowed.accessToken()).resolves.toBe("newer");
    expect(seen).toEqual(["newer"]);
  });

  it("treats a failing or unreadable shared_session as no session", async () => {
    fake.answers.set("shared_session", () => {
      throw new Error("Not allowed here.");
    });
    await expect(createBorrowedSession(host, KEY).session()).resolves.toBeNull();
    fake.answers.set("shared_session", () => "{not json");
    await expect(createBorrowedSession(host, KEY).session()).resolves.toBeNull();
  });
});

describe("borrowed session under concurrent requests", () => {
  it("requests that find the token stale together send one refresh request", async () => {
    fake.answers.set("shared_session", () => record("stale", 5_000));
    const borrowed = createBorrowedSession(host, KEY);
    const tokens = Promise.all([
      borrowed.accessToken(),
      borrowed.accessToken(),
      borrowed.accessToken(),
    ]);
    await vi.advanceTimersByTimeAsync(50);
    fake.fire("session-updated", record("renewed", 3_600_000));
    await expect(tokens).resolves.toEqual(["renewed", "renewed", "renewed"]);
    expect(fake.commands("request_session_refresh")).toHaveLength(1);
  });
});
