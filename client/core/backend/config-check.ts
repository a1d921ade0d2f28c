// Checks the compiled-in backend address and key before any backend client is made, so that a
// build with a mistyped or dangerous setting says what is wrong instead of failing obscurely.
// Pure functions: the build (vite.config.ts) uses the same key test to keep secret keys out of
// the bundle.

export type ConfigCheck = { ok: true; url: string; key: string } | { ok: false; problem: string };

const SECRET_PREFIX = "sb_secret_";
// The platform's publishable key: the prefix followed by 31 URL-safe characters (46 in all).
const PUBLISHABLE_KEY = /^sb_publishable_[A-Za-z0-9_-]{31}$/;
const JWT = /^[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+$/;
const PROJECT_ADDRESS = /^https:\/\/[a-z0-9-]+(\.[a-z0-9-]+)*(:\d{1,5})?$/;
const SCHEME = /^[a-z][a-z0-9+.-]*:\/\//i;
const QUOTES_AT_ENDS = /^["'`\u2018\u2019\u201c\u201d]+|["'`\u2018\u2019\u201c\u201d]+$/g;
// A variable name pasted along with the value, with or without a framework prefix
// (VITE_, NEXT_PUBLIC_, REACT_APP_, an `export` keyword squeezed in by the blank removal …).
const URL_VARIABLE = /^[a-z0-9_]*?supabase_url=/i;
const KEY_VARIABLE = /^[a-z0-9_]*?supabase_(anon|publishable)_key=/i;

export const PROBLEM_NOT_SET = "The backend address and key weren't set when this app was built.";
export const PROBLEM_ADDRESS_IS_KEY =
  "The backend address holds a key. It should be the project address, like https://<project>.supabase.co.";
export const PROBLEM_SECRET_KEY =
  "The backend key is a secret (service role) key. Use the anonymous / publishable key instead.";
export const PROBLEM_NOT_ANON_KEY =
  "The backend key doesn't look like an anonymous key. It should be a JWT (eyJ…) or a publishable key (sb_publishable_…).";
export const SETUP_FAILED = "Couldn't set up the connection.";

export function addressProblem(cleanedAddress: string): string {
  return `The backend address should look like https://<project>.supabase.co – it starts “${cleanedAddress.slice(0, 12)}”.`;
}

function stripQuotes(value: string): string {
  return value.replace(QUOTES_AT_ENDS, "");
}

/** Removes blanks, surrounding quotes and a pasted `…SUPABASE_URL=` from an address. */
export function cleanAddress(raw: string | undefined | null): string {
  const value = stripQuotes(String(raw ?? "").replace(/\s+/g, ""));
  return stripQuotes(value.replace(URL_VARIABLE, ""));
}

/** Removes blanks, surrounding quotes and a pasted `…SUPABASE_ANON_KEY=` from a key. */
export function cleanKey(raw: string | undefined | null): string {
  const value = stripQuotes(String(raw ?? "").replace(/\s+/g, ""));
  return stripQuotes(value.replace(KEY_VARIABLE, ""));
}

/** Scheme and host (and port) only, lower-cased; `https://` when no scheme was given. */
export function normaliseAddress(cleaned: string): string {
  if (!cleaned) return "";
  const withScheme = SCHEME.test(cleaned) ? cleaned : `https://${cleaned}`;
  const match = /^([a-z][a-z0-9+.-]*:\/\/)([^/?#]*)/i.exec(withScheme);
  return (match ? match[1] + match[2] : withScheme).toLowerCase();
}

function base64UrlDecode(part: string): string | null {
  try {
    const base64 = part.replace(/-/g, "+").replace(/_/g, "/");
    const padded = base64 + "=".repeat((4 - (base64.length % 4)) % 4);
    const bytes = Uint8Array.from(atob(padded), (c) => c.charCodeAt(0));
    return new TextDecoder().decode(bytes);
  } catch {
    return null;
  }
}

function jwtRole(key: string): string | null {
  if (!JWT.test(key)) return null;
  const payload = base64UrlDecode(key.split(".")[1]);
  if (payload === null) return null;
  try {
    const claims: unknown = JSON.parse(payload);
    if (claims && typeof claims === "object" && "role" in claims) {
      const role = (claims as { role: unknown }).role;
      return typeof role === "string" ? role : null;
    }
  } catch {
    // Not JSON: not a usable JWT, the form check below reports it.
  }
  return null;
}

/** True for keys that grant the service role; such a key must never be used or shipped. */
export function isSecretKey(cleanedKey: string): boolean {
  return (
    /service_role/i.test(cleanedKey) ||
    cleanedKey.toLowerCase().startsWith(SECRET_PREFIX) ||
    jwtRole(cleanedKey) === "service_role"
  );
}

function looksLikeKey(host: string): boolean {
  return host.startsWith("eyj") || host.startsWith("sb_");
}

export function checkConfiguration(
  rawAddress: string | undefined | null,
  rawKey: string | undefined | null,
): ConfigCheck {
  const url = normaliseAddress(cleanAddress(rawAddress));
  const key = cleanKey(rawKey);
  if (!url || !key) return { ok: false, problem: PROBLEM_NOT_SET };
  const afterScheme = url.replace(SCHEME, "");
  if (looksLikeKey(afterScheme)) {
    return { ok: false, problem: PROBLEM_ADDRESS_IS_KEY };
  }
  if (!PROJECT_ADDRESS.test(url)) return { ok: false, problem: addressProblem(url) };
  if (isSecretKey(key)) return { ok: false, problem: PROBLEM_SECRET_KEY };
  if (!JWT.test(key) && !PUBLISHABLE_KEY.test(key)) {
    return { ok: false, problem: PROBLEM_NOT_ANON_KEY };
  }
  return { ok: true, url, key };
}

/** The check's problem for a failure while making the client with good settings. */
export function setupProblem(failure: unknown): string {
  const message = failure instanceof Error ? failure.message : "";
  return message || SETUP_FAILED;
}
