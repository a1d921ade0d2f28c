// Reads the build settings file for the client build and prepares the values compiled into it.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { cleanKey, isSecretKey } from "../core/backend/config-check";
import type { BuildSettings } from "../core/bootstrap/build-settings";

// Stands in for a secret key in the bundle: the page still reports the secret key (the check
// looks for "service_role"), but the key itself never ships.
export const REDACTED_SECRET_KEY = "service_role-key-removed-by-the-build";

export function settingsPath(clientDir: string): string {
  const fromEnv = process.env.PLOVA_BUILD_SETTINGS;
  return fromEnv
    ? resolve(process.cwd(), fromEnv)
    : resolve(clientDir, "../config/build-settings.json");
}

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

export function readClientBuildSettings(file: string): BuildSettings {
  const raw = JSON.parse(readFileSync(file, "utf8")) as Record<string, unknown>;
  let publishableKey = text(raw.publishableKey);
  if (publishableKey && isSecretKey(cleanKey(publishableKey))) {
    console.warn(
      `build settings ${file}: publishableKey is a secret (service role) key; it is left out of the build`,
    );
    publishableKey = REDACTED_SECRET_KEY;
  }
  const buildNumber = Number(raw.buildNumber);
  return {
    backendUrl: text(raw.backendUrl),
    publishableKey,
    websiteUrl: text(raw.websiteUrl),
    makerWebsiteUrl: text(raw.makerWebsiteUrl),
    videoCallDomain: text(raw.videoCallDomain),
    buildNumber: Number.isInteger(buildNumber) ? buildNumber : 0,
  };
}
