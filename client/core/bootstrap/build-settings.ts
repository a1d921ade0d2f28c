// Settings compiled into this build by vite.config.ts from the build settings file.
// Values are used as given here; the configuration check cleans and validates them
// before any backend client is made.
export interface BuildSettings {
  backendUrl: string;
  publishableKey: string;
  websiteUrl: string;
  makerWebsiteUrl: string;
  videoCallDomain: string;
  buildNumber: number;
}

declare const __PLOVA_BUILD_SETTINGS__: BuildSettings;

export const buildSettings: BuildSettings = __PLOVA_BUILD_SETTINGS__;
