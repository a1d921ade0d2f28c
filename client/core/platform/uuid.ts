// Random version-4 UUIDs for device ids, message client ids and storage object names.

export interface RandomSource {
  randomUUID?: () => string;
  getRandomValues?: (array: Uint8Array<ArrayBuffer>) => unknown;
}

function defaultSource(): RandomSource | undefined {
  return typeof crypto === "undefined" ? undefined : crypto;
}

function format(bytes: Uint8Array): string {
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

/** The platform's random UUID, else crypto random bytes, else Math.random bytes. */
export function makeUuid(source: RandomSource | undefined = defaultSource()): string {
  if (typeof source?.randomUUID === "function") {
    try {
      return source.randomUUID().toLowerCase();
    } catch {
      // Not available in this context (e.g. an insecure page): fall through.
    }
  }
  const bytes = new Uint8Array(16);
  if (typeof source?.getRandomValues === "function") {
    try {
      source.getRandomValues(bytes);
      return format(bytes);
    } catch {
      // Fall through to the ordinary generator.
    }
  }
  for (let i = 0; i < bytes.length; i += 1) bytes[i] = Math.floor(Math.random() * 256);
  return format(bytes);
}

export const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
