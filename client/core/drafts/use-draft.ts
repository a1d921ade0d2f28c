// A form's state backed by the draft store: starts from the initial values, merges the stored
// draft over them once per form key and user, saves on every change, and can clear the draft.
import { useCallback, useState } from "react";
import { clearDraft, loadDraft, saveDraft, type DraftValues } from "./draft-store";

export interface DraftForm<T extends DraftValues> {
  values: T;
  /** True when a stored draft was merged in. */
  restored: boolean;
  setField<K extends keyof T>(name: K, value: T[K]): void;
  setValues(next: T | ((current: T) => T)): void;
  /** Removes the stored draft; with `next` the form also takes those values (not saved). */
  clear(next?: T): void;
}

function restore<T extends DraftValues>(userId: string | null, formKey: string, initial: T) {
  const stored = loadDraft(userId, formKey);
  if (!stored) return { values: initial, restored: false };
  const merged: DraftValues = { ...initial };
  let restored = false;
  for (const name of Object.keys(stored)) {
    if (name in initial && typeof stored[name] === typeof initial[name]) {
      merged[name] = stored[name];
      restored = true;
    }
  }
  return { values: merged as T, restored };
}

export function useDraft<T extends DraftValues>(
  formKey: string,
  userId: string | null,
  initial: T,
): DraftForm<T> {
  const identity = `${userId ?? ""}\u0000${formKey}`;
  const [state, setState] = useState(() => ({ identity, ...restore(userId, formKey, initial) }));
  // A different form key or user starts over from that draft (once, during render).
  let current = state;
  if (state.identity !== identity) {
    current = { identity, ...restore(userId, formKey, initial) };
    setState(current);
  }

  const setValues = useCallback(
    (next: T | ((current: T) => T)) => {
      setState((previous) => {
        const values = typeof next === "function" ? next(previous.values) : next;
        saveDraft(userId, formKey, values);
        return { ...previous, values };
      });
    },
    [userId, formKey],
  );

  const setField = useCallback(
    <K extends keyof T>(name: K, value: T[K]) =>
      setValues((values) => ({ ...values, [name]: value })),
    [setValues],
  );

  const clear = useCallback(
    (next?: T) => {
      clearDraft(userId, formKey);
      if (next) setState((previous) => ({ ...previous, values: next }));
    },
    [userId, formKey],
  );

  return { values: current.values, restored: current.restored, setField, setValues, clear };
}
