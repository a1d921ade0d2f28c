// Which of the three window kinds this page is, from the label the host gave its window.

export type WindowKind = { kind: "main" } | { kind: "chat"; friendId: string } | { kind: "popup" };

const FRIEND_ID = /^[A-Za-z0-9-]{1,64}$/;

export function windowKindFromLabel(label: string | null | undefined): WindowKind {
  if (label === "popup") return { kind: "popup" };
  if (typeof label === "string" && label.startsWith("chat-")) {
    const friendId = label.slice("chat-".length);
    if (FRIEND_ID.test(friendId)) return { kind: "chat", friendId };
  }
  // "main", no host at all, an unreadable or unknown label.
  return { kind: "main" };
}
