// Form input kept across restarts in local storage, under `qbz.draft.<userId or anon>.<form key>`.
// Fields that look sensitive (passwords, card numbers, codes, tokens …) are never written and
// never read back, whatever form they come from.
import {
  readStorage,
  removeStorage,
  removeStorageWithPrefix,
  writeStorage,
} from "../platform/safe-storage";

export const DRAFT_PREFIX = "qbz.draft.";

export type DraftValues = Record<string, unknown>;

const SENSITIVE =
  /pass|pwd|otp|card|cc[-_]?num|cvc|cvv|expir|iban|account[-_]?number|sort[-_]?code|secret|token/i;

export function isSensitiveFieldName(name: string): boolean {
  return SENSITIVE.test(name) || /pin$/i.test(name);
}

export function draftKey(userId: string | null | undefined, formKey: string): string {
  return `${DRAFT_PREFIX}${userId || "anon"}.${formKey}`;
}

function withoutSensitive(values: DraftValues): DraftValues {
  const kept: DraftValues = {};
  for (const [name, value] of Object.entries(values)) {
    if (!isSensitiveFieldName(name)) kept[name] = value;
  }
  return kept;
}

function isEmptyValue(value: unknown): boolean {
  return value === "" || value === null || value === false || value === undefined;
}

/** The stored draft without its sensitive fields, or null when there is none usable. */
export function loadDraft(userId: string | null | undefined, formKey: string): DraftValues | null {
  const text = readStorage(draftKey(userId, formKey));
  if (text === null) return null;
  try {
    const value: unknown = JSON.parse(text);
    if (!value || typeof value !== "object" || Array.isArray(value)) return null;
    return withoutSensitive(value as DraftValues);
  } catch {
    return null;
  }
}

/** Stores the draft without its sensitive fields; an empty draft removes the key instead. */
export function saveDraft(
  userId: string | null | undefined,
  formKey: string,
  values: DraftValues,
): void {
  const kept = withoutSensitive(values);
  const key = draftKey(userId, formKey);
  if (Object.values(kept).every(isEmptyValue)) {
    removeStorage(key);
    return;
  }
  try {
    writeStorage(key, JSON.stringify(kept));
  } catch {
    // A value that can't be serialised isn't kept.
  }
}

export function clearDraft(userId: string | null | undefined, formKey: string): void {
  removeStorage(draftKey(userId, formKey));
}

/** Removes every draft of every user (sign-out). */
export function clearAllDrafts(): void {
  removeStorageWithPrefix(DRAFT_PREFIX);
}

export const draftStore = {
  load: loadDraft,
  save: saveDraft,
  clear: clearDraft,
  clearAll: clearAllDrafts,
  key: draftKey,
  isSensitiveFieldName,
};
