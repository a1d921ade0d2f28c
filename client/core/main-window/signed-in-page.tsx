// PLACEHOLDER until the app shell exists: the shell replaces this page as the main window's
// signed-in view. It only shows who is signed in and offers the sign-out sequence.
import { useState } from "react";
import { BRAND } from "../brand";

interface Props {
  email: string | null;
  onSignOut(): Promise<unknown>;
}

export function SignedInPage({ email, onSignOut }: Props) {
  const [busy, setBusy] = useState(false);
  return (
    <div className="qbzm-center-page">
      <div className="qbzm-card" style={{ padding: 24, minWidth: 300 }} data-testid="signed-in">
        <div className="qbzm-wordmark" style={{ fontSize: 26, marginBottom: 8 }}>
          {BRAND.name}
        </div>
        <p style={{ margin: "0 0 16px" }}>
          Signed in as <strong data-testid="signed-in-email">{email}</strong>
        </p>
        <button
          type="button"
          className="qbzm-btn"
          disabled={busy}
          onClick={() => {
            setBusy(true);
            onSignOut().finally(() => setBusy(false));
          }}
        >
          Sign out
        </button>
      </div>
    </div>
  );
}
