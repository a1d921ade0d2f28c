// The session record the main window hands to the host as JSON text, and chat windows borrow.

export interface SessionRecord {
  access_token: string;
  /** Seconds since the epoch; null when the auth service gave none. */
  expires_at: number | null;
  user: { id: string };
}

export interface SessionLike {
  access_token: string;
  expires_at?: number | null;
  user: { id: string; email?: string | null };
}

export function toSessionRecord(session: SessionLike): SessionRecord {
  return {
    access_token: session.access_token,
    expires_at: typeof session.expires_at === "number" ? session.expires_at : null,
    user: { id: session.user.id },
  };
}

/** Reads a session record from the host's JSON text; anything unusable counts as none. */
export function parseSessionRecord(text: unknown): SessionRecord | null {
  if (typeof text !== "string" || !text) return null;
  try {
    const value: unknown = JSON.parse(text);
    if (!value || typeof value !== "object") return null;
    const record = value as Partial<SessionRecord>;
    if (typeof record.access_token !== "string" || !record.access_token) return null;
    const id = record.user && typeof record.user === "object" ? record.user.id : undefined;
    if (typeof id !== "string" || !id) return null;
    return {
      access_token: record.access_token,
      expires_at: typeof record.expires_at === "number" ? record.expires_at : null,
      user: { id },
    };
  } catch {
    return null;
  }
}
