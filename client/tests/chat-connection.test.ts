import { afterEach, describe, expect, it } from "vitest";
import { connectChatWindow } from "../core/backend/connection";
import { host } from "../core/host/host-bridge";
import { installFakeHost } from "./fake-host";

const KEY = "sb_publishable_" + "k".repeat(31);
const record = (token: string, expiresInMs: number) =>
  JSON.stringify({
    access_token: token,
    expires_at: (Date.now() + expiresInMs) / 1000,
    user: { id: "user-1" },
  });

afterEach(() => {
  delete window.plovaHost;
});

describe("chat window connection", () => {
  it("answers the borrowed session through the token provider, refreshing a stale one first", async () => {
    const fake = installFakeHost("chat-friend-1");
    fake.answers.set("shared_session", () => record("stale", 20_000));
    fake.answers.set("request_session_refresh", () => {
      setTimeout(() => fake.fire("session-updated", record("renewed", 3_600_000)), 10);
      return null;
    });
    const chat = connectChatWindow(
      { url: "https://127.0.0.1:1", key: KEY, heartbeatWorker: false, workerUrl: "" },
      host,
    );
    const { data } = await chat.auth.getSession();
    expect(data.session?.access_token).toBe("renewed");
    expect(fake.commands("request_session_refresh")).toHaveLength(1);
    // The other two operations of the face: a subscription that never fires, a no-op sign-out.
    const { data: sub } = chat.auth.onAuthStateChange(() => {
      throw new Error("never fires");
    });
    sub.subscription.unsubscribe();
    await expect(chat.auth.signOut()).resolves.toEqual({ error: null });
    expect(chat.auth.refreshSession).toBeUndefined();
    chat.borrowed.close();
  });
});
