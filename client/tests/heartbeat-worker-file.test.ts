import { readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it, vi } from "vitest";

afterEach(() => vi.useRealTimers());

// Runs the shipped worker file against a stand-in for the worker's global scope.
function loadWorker() {
  const source = readFileSync(join(process.cwd(), "public/realtime-heartbeat.js"), "utf8");
  let onMessage: (event: { data: unknown }) => void = () => {};
  const posted: unknown[] = [];
  const scope = {
    addEventListener: (_type: string, handler: typeof onMessage) => (onMessage = handler),
    postMessage: (message: unknown) => posted.push(message),
  };
  new Function("self", source)(scope);
  return { send: (data: unknown) => onMessage({ data }), posted };
}

describe("realtime heartbeat worker file", () => {
  it("posts keepAlive every interval after start, and ignores other messages", () => {
    vi.useFakeTimers();
    const worker = loadWorker();
    worker.send({ event: "hello" });
    worker.send(null);
    vi.advanceTimersByTime(100);
    expect(worker.posted).toEqual([]);
    worker.send({ event: "start", interval: 25 });
    vi.advanceTimersByTime(100);
    expect(worker.posted).toEqual(Array(4).fill({ event: "keepAlive" }));
    // A second start replaces the first timer instead of doubling the heartbeats.
    worker.send({ event: "start", interval: 50 });
    vi.advanceTimersByTime(100);
    expect(worker.posted).toHaveLength(6);
  });
});
