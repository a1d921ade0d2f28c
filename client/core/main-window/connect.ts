// The main window's connection, made only when the build's settings pass the check.
import { buildSettings } from "../bootstrap/build-settings";
import { checkConfiguration, setupProblem } from "../backend/config-check";
import type { ConnectionSettings } from "../backend/connection";

export type ConnectionPlan =
  { ok: true; settings: ConnectionSettings } | { ok: false; problem: string };

export function planConnection(heartbeatWorker: boolean, workerUrl: string): ConnectionPlan {
  const checked = checkConfiguration(buildSettings.backendUrl, buildSettings.publishableKey);
  if (!checked.ok) return checked;
  return { ok: true, settings: { url: checked.url, key: checked.key, heartbeatWorker, workerUrl } };
}

/** Makes a client with good settings; a failure becomes the check's problem text. */
export function tryConnect<T>(
  make: () => T,
): { ok: true; value: T } | { ok: false; problem: string } {
  try {
    return { ok: true, value: make() };
  } catch (failure) {
    return { ok: false, problem: setupProblem(failure) };
  }
}
