// The per-installation device id, the presence key of this computer. All windows share local
// storage, so they all read the same id.
import { readStorage, writeStorage } from "./safe-storage";
import { makeUuid, UUID_V4 } from "./uuid";

export const DEVICE_ID_KEY = "qbz.desktop.device";

let cached: string | null = null;

export function deviceId(): string {
  if (cached) return cached;
  const stored = readStorage(DEVICE_ID_KEY);
  if (stored && UUID_V4.test(stored)) {
    cached = stored;
    return stored;
  }
  const made = makeUuid();
  // When storage is unusable the id lives for this page only; a new one is made next start.
  writeStorage(DEVICE_ID_KEY, made);
  cached = made;
  return made;
}

/** For tests: forget the id read by this page. */
export function forgetDeviceIdForTests(): void {
  cached = null;
}
