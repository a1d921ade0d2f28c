// The client's one error type and the one mapping from backend failures to user texts.

export class MessengerError extends Error {
  /** True when `message` is meant to be shown to the user unchanged. */
  readonly friendly: boolean;
  /** `signed_out`, `offline`, a database code, an HTTP status as text, or a feature code. */
  readonly code: string | undefined;

  constructor(message: string, friendly: boolean, code?: string) {
    super(message);
    this.name = "MessengerError";
    this.friendly = friendly;
    this.code = code;
  }
}

export const OFFLINE_TEXT = "You're offline. We'll try again when you're back.";
export const NO_ACCESS_TEXT = "You don't have access to that.";
export const FAILED_TEXT = "That didn't go through. Check your internet connection and try again.";
export const SIGN_IN_FIRST_TEXT = "Sign in first.";
export const SIGNED_OUT_TEXT = "You've been signed out. Sign in again to carry on.";
export const TRY_AGAIN_TEXT = "That didn't go through. Try again.";

interface FailureShape {
  name?: unknown;
  message?: unknown;
  code?: unknown;
  status?: unknown;
  statusCode?: unknown;
}

function shape(failure: unknown): FailureShape {
  return failure && typeof failure === "object" ? (failure as FailureShape) : {};
}

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

/** The machine code of a failure: its database code, else its HTTP status as text. */
export function failureCode(failure: unknown): string | undefined {
  const f = shape(failure);
  const code = typeof f.code === "number" ? String(f.code) : text(f.code);
  if (code) return code;
  const status = f.statusCode ?? f.status;
  if (typeof status === "number" || (typeof status === "string" && status)) return String(status);
  return undefined;
}

const OFFLINE_START = /^\s*(load failed|failed to fetch|network ?error)/i;
const TRANSPORT_WORDS = /fetch|network|load failed/i;
// Error kinds the backend libraries use for failures of the transport itself; the REST client
// reports them as "<name>: <message>".
const TRANSPORT_NAMES =
  /^(TypeError|FetchError|AuthRetryableFetchError|StorageUnknownError|FunctionsFetchError)$/;
const TRANSPORT_PREFIX = /^(TypeError|FetchError):/;

function isAborted(f: FailureShape, message: string): boolean {
  return text(f.name) === "AbortError" || /^AbortError\b/.test(message);
}

function isTransportFailure(failure: unknown, f: FailureShape, message: string): boolean {
  const transport =
    failure instanceof TypeError ||
    TRANSPORT_NAMES.test(text(f.name)) ||
    TRANSPORT_PREFIX.test(message);
  return transport && TRANSPORT_WORDS.test(message);
}

/** True when a failure means the backend couldn't be reached at all. */
export function isOfflineFailure(failure: unknown): boolean {
  const f = shape(failure);
  const message = text(f.message) || (typeof failure === "string" ? failure : "");
  return (
    isAborted(f, message) || isTransportFailure(failure, f, message) || OFFLINE_START.test(message)
  );
}

/** Turns any failure of the backend layer into a MessengerError, in one fixed order. */
export function toMessengerError(failure: unknown): MessengerError {
  if (failure instanceof MessengerError) return failure;
  const f = shape(failure);
  const message = text(f.message) || (typeof failure === "string" ? failure : "");
  const code = failureCode(failure);
  if (code === "P0001" && message) return new MessengerError(message, true, "P0001");
  if (isOfflineFailure(failure)) return new MessengerError(OFFLINE_TEXT, true, "offline");
  if (code === "42501") return new MessengerError(NO_ACCESS_TEXT, true, "42501");
  console.warn("Messenger request failed", code, message);
  return new MessengerError(FAILED_TEXT, false, code);
}

/** The text a screen shows for a caught error, or the operation's fallback without one. */
export function errorText(failure: unknown, fallback: string): string {
  const message = failure instanceof Error ? failure.message : "";
  return message || fallback;
}
