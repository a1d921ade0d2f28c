import { afterEach, describe, expect, it, vi } from "vitest";
import { probeHeartbeatWorker } from "../core/bootstrap/heartbeat-probe";
import { windowKindFromLabel } from "../core/bootstrap/window-kind";
import { host } from "../core/host/host-bridge";
import { DEVICE_ID_KEY, deviceId, forgetDeviceIdForTests } from "../core/platform/device-id";
import { UUID_V4, makeUuid } from "../core/platform/uuid";
import { installFakeHost } from "./fake-host";

afterEach(() => {
  delete window.plovaHost;
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("window kind", () => {
  it.each([
    ["main", { kind: "main" }],
    [null, { kind: "main" }],
    ["popup", { kind: "popup" }],
    ["chat-3f2a-99", { kind: "chat", friendId: "3f2a-99" }],
    ["chat-" + "a".repeat(64), { kind: "chat", friendId: "a".repeat(64) }],
    ["chat-", { kind: "main" }],
    ["chat-" + "a".repeat(65), { kind: "main" }],
    ["chat-a_b", { kind: "main" }],
  ])("%s", (label, kind) => {
    expect(windowKindFromLabel(label)).toEqual(kind);
  });
});

describe("host bridge", () => {
  it("outside the host skips every command and reports no label", async () => {
    expect(host.available).toBe(false);
    expect(host.label()).toBeNull();
    await expect(host.invoke("saved_login")).resolves.toBeUndefined();
    await expect(host.send("set_unread", { count: 0 })).resolves.toBeUndefined();
    expect(typeof host.listen("session-updated", () => {})).toBe("function");
  });

  it("inside the host passes commands on, ignores failures of fire-and-forget ones", async () => {
    const fake = installFakeHost("chat-f1");
    fake.answers.set("save_login", () => {
      throw new Error("Not allowed here.");
    });
    expect(host.label()).toBe("chat-f1");
    await expect(host.send("save_login", { email: "a", password: "b" })).resolves.toBeUndefined();
    await expect(host.invoke("save_login", {})).rejects.toThrow("Not allowed here.");
    await host.send("set_unread", { count: 0 });
    expect(fake.commands("set_unread")).toEqual([{ count: 0 }]);
  });
});

describe("UUIDs and device id", () => {
  it("uses the platform call, then crypto bytes, then Math.random, always version 4", () => {
    expect(makeUuid({ randomUUID: () => "0F8FAD5B-D9CB-469F-A165-70867728950E" })).toBe(
      "0f8fad5b-d9cb-469f-a165-70867728950e",
    );
    const fromBytes = makeUuid({
      getRandomValues: (array: Uint8Array<ArrayBuffer>) => array.fill(0xff),
    });
    expect(fromBytes).toBe("ffffffff-ffff-4fff-bfff-ffffffffffff");
    vi.spyOn(Math, "random").mockReturnValue(0);
    expect(makeUuid({})).toBe("00000000-0000-4000-8000-000000000000");
    expect(makeUuid()).toMatch(UUID_V4);
  });

  it("keeps the device id in local storage, and makes a fresh one when storage fails", () => {
    localStorage.clear();
    forgetDeviceIdForTests();
    const first = deviceId();
    expect(first).toMatch(UUID_V4);
    expect(localStorage.getItem(DEVICE_ID_KEY)).toBe(first);
    forgetDeviceIdForTests();
    expect(deviceId()).toBe(first);
    forgetDeviceIdForTests();
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect(deviceId()).not.toBe(first);
  });
});

class ScriptedWorker {
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: Event) => void) | null = null;
  terminated = false;
  posted: unknown[] = [];
  constructor(private readonly behaviour: "answers" | "errors" | "silent") {}
  postMessage(message: unknown) {
    this.posted.push(message);
    if (this.behaviour === "answers")
      setTimeout(() => this.onmessage?.(new MessageEvent("message")), 20);
    if (this.behaviour === "errors") setTimeout(() => this.onerror?.(new Event("error")), 5);
  }
  terminate() {
    this.terminated = true;
  }
}

describe("heartbeat worker probe", () => {
  it.each([
    ["answering worker", "answers", true],
    ["worker error", "errors", false],
    ["silent worker times out at 1,500 ms", "silent", false],
  ] as const)("%s", async (_name, behaviour, works) => {
    vi.useFakeTimers();
    const worker = new ScriptedWorker(behaviour);
    const result = probeHeartbeatWorker(
      "/realtime-heartbeat.js",
      1500,
      () => worker as unknown as Worker,
    );
    await vi.advanceTimersByTimeAsync(1499);
    if (behaviour === "silent") expect(worker.terminated).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await expect(result).resolves.toBe(works);
    expect(worker.posted).toEqual([{ event: "start", interval: 10 }]);
    expect(worker.terminated).toBe(true);
  });

  it("a worker that can't start fails the probe", async () => {
    const result = probeHeartbeatWorker("/x.js", 1500, () => {
      throw new DOMException("blocked by policy", "SecurityError");
    });
    await expect(result).resolves.toBe(false);
  });
});
