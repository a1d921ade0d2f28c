import { afterEach, describe, expect, it, vi } from "vitest";
import {
  FAILED_TEXT,
  MessengerError,
  NO_ACCESS_TEXT,
  OFFLINE_TEXT,
  toMessengerError,
} from "../core/backend/messenger-error";

afterEach(() => vi.restoreAllMocks());

function abortError() {
  return new DOMException("The operation was aborted.", "AbortError");
}

describe("failure mapping", () => {
  it.each<[string, unknown, string, boolean, string | undefined]>([
    [
      "procedure message",
      { code: "P0001", message: "You can't message yourself." },
      "You can't message yourself.",
      true,
      "P0001",
    ],
    [
      "procedure message about the network stays as it is",
      { code: "P0001", message: "Network of friends is full" },
      "Network of friends is full",
      true,
      "P0001",
    ],
    ["fetch TypeError", new TypeError("Failed to fetch"), OFFLINE_TEXT, true, "offline"],
    ["Safari load failure", new TypeError("Load failed"), OFFLINE_TEXT, true, "offline"],
    [
      "REST transport error object",
      { message: "TypeError: NetworkError when attempting to fetch resource.", code: "" },
      OFFLINE_TEXT,
      true,
      "offline",
    ],
    [
      "REST fetch error object",
      { message: "FetchError: request to x failed", code: "" },
      OFFLINE_TEXT,
      true,
      "offline",
    ],
    ["aborted request", abortError(), OFFLINE_TEXT, true, "offline"],
    [
      "REST-reported abort",
      { message: "AbortError: signal is aborted without reason", code: "" },
      OFFLINE_TEXT,
      true,
      "offline",
    ],
    ["message starting network error", new Error("network error"), OFFLINE_TEXT, true, "offline"],
    [
      "message starting NetworkError",
      { message: "NetworkError: offline" },
      OFFLINE_TEXT,
      true,
      "offline",
    ],
    [
      "message starting failed to fetch, any case",
      { message: "FAILED TO FETCH dynamically imported module" },
      OFFLINE_TEXT,
      true,
      "offline",
    ],
    [
      "storage unknown error",
      { name: "StorageUnknownError", message: "Failed to fetch", status: undefined },
      OFFLINE_TEXT,
      true,
      "offline",
    ],
    [
      "permission denied",
      { code: "42501", message: "permission denied for table messages" },
      NO_ACCESS_TEXT,
      true,
      "42501",
    ],
    ["P0001 without a message", { code: "P0001", message: "" }, FAILED_TEXT, false, "P0001"],
    [
      "unique violation",
      { code: "23505", message: "duplicate key value" },
      FAILED_TEXT,
      false,
      "23505",
    ],
    [
      "unknown procedure",
      { code: "PGRST202", message: "Could not find the function" },
      FAILED_TEXT,
      false,
      "PGRST202",
    ],
    [
      "storage HTTP status",
      { name: "StorageApiError", message: "Object not found", status: 404 },
      FAILED_TEXT,
      false,
      "404",
    ],
    [
      "TypeError that isn't about the network",
      new TypeError("x is not a function"),
      FAILED_TEXT,
      false,
      undefined,
    ],
    [
      "a message only mentioning fetch",
      new Error("Couldn't fetch the avatar size"),
      FAILED_TEXT,
      false,
      undefined,
    ],
    ["nothing at all", undefined, FAILED_TEXT, false, undefined],
  ])("%s", (_name, failure, message, friendly, code) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const error = toMessengerError(failure);
    expect(error).toBeInstanceOf(MessengerError);
    expect(error.name).toBe("MessengerError");
    expect({ message: error.message, friendly: error.friendly, code: error.code }).toEqual({
      message,
      friendly,
      code,
    });
    // Only the last rule warns, with code and message.
    expect(warn).toHaveBeenCalledTimes(message === FAILED_TEXT ? 1 : 0);
    if (message === FAILED_TEXT) expect(warn.mock.calls[0][0]).toBe("Messenger request failed");
  });

  it("passes a MessengerError through unchanged", () => {
    const original = new MessengerError("Sign in first.", true, "signed_out");
    expect(toMessengerError(original)).toBe(original);
  });
});
