import { describe, expect, it } from "vitest";
import { createAuthLock } from "../core/backend/auth-lock";

function deferred<T = void>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe("auth lock", () => {
  it("runs operations one after another, in call order, through failures", async () => {
    const lock = createAuthLock();
    const log: string[] = [];
    const first = deferred();
    const a = lock("lock:a", 5000, async () => {
      log.push("a start");
      await first.promise;
      log.push("a end");
      return "a";
    });
    const b = lock("lock:b", -1, async () => {
      log.push("b run");
      throw new Error("b failed");
    });
    const c = lock("other-name", 0, () => {
      log.push("c run");
      throw new Error("c threw synchronously");
    });
    const d = lock("lock:d", 5000, async () => {
      log.push("d run");
      return 4;
    });
    await Promise.resolve();
    await Promise.resolve();
    expect(log).toEqual(["a start"]);
    first.resolve();
    await expect(a).resolves.toBe("a");
    await expect(b).rejects.toThrow("b failed");
    await expect(c).rejects.toThrow("c threw synchronously");
    await expect(d).resolves.toBe(4);
    expect(log).toEqual(["a start", "a end", "b run", "c run", "d run"]);
  });

  it("waits for a failing operation to settle before starting the next", async () => {
    const lock = createAuthLock();
    const gate = deferred();
    const log: string[] = [];
    const failing = lock("x", 1, async () => {
      await gate.promise;
      log.push("failing settles");
      throw new Error("refresh failed");
    });
    const next = lock("x", 1, async () => {
      log.push("next starts");
    });
    await new Promise((r) => setTimeout(r, 5));
    expect(log).toEqual([]);
    gate.resolve();
    await expect(failing).rejects.toThrow("refresh failed");
    await next;
    expect(log).toEqual(["failing settles", "next starts"]);
  });
});
