// The sign-in screen of the main window: sign in, create an account, or reset the password.
import { useEffect, useRef, useState, type FormEvent, type ReactNode } from "react";
import { BRAND } from "../brand";
import { useDraft } from "../drafts/use-draft";
import type { HostBridge } from "../host/host-bridge";
import {
  HEADINGS,
  MAIN_BUTTONS,
  existingAccountText,
  offersPasswordReset,
  rememberMeLabel,
  signInFailure,
  type SignInMode,
} from "./sign-in-texts";
import { NAME_MAX, submitSignIn, type PasswordAuth } from "./submit";

export const AUTH_FORM_KEY = "auth";

interface Props {
  auth: PasswordAuth;
  host: HostBridge;
  websiteUrl: string;
}

interface SavedLogin {
  email: string;
  password: string;
}

function asSavedLogin(answer: unknown): SavedLogin | null {
  if (!answer || typeof answer !== "object") return null;
  const { email, password } = answer as Partial<SavedLogin>;
  return typeof email === "string" && typeof password === "string" ? { email, password } : null;
}

export function SignInScreen({ auth, host, websiteUrl }: Props) {
  const draft = useDraft(AUTH_FORM_KEY, null, { email: "", name: "" });
  const [mode, setMode] = useState<SignInMode>("signin");
  const [password, setPassword] = useState("");
  const [remember, setRemember] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [websiteReset, setWebsiteReset] = useState(false);
  const [sentMessage, setSentMessage] = useState<string | null>(null);
  const insideHost = host.available;
  const { setField } = draft;
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    if (!insideHost) return;
    host.invoke("saved_login").then(
      (answer) => {
        const saved = asSavedLogin(answer);
        if (!saved || !mounted.current) return;
        setField("email", saved.email);
        setPassword(saved.password);
        setRemember(true);
      },
      () => undefined,
    );
    return () => {
      mounted.current = false;
    };
  }, [host, insideHost, setField]);

  const switchMode = (
    next: SignInMode,
    options: { clearError?: boolean; hideWebsiteReset?: boolean },
  ) => {
    setMode(next);
    if (options.clearError) setError(null);
    if (options.hideWebsiteReset) setWebsiteReset(false);
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy || !draft.values.email.trim()) return;
    setBusy(true);
    setError(null);
    setWebsiteReset(false);
    try {
      const outcome = await submitSignIn(
        { mode, email: draft.values.email, password, name: draft.values.name, remember },
        { auth, host, websiteUrl },
      );
      switch (outcome.kind) {
        case "ignored":
          break;
        case "invalid":
          setError(outcome.error);
          break;
        case "existing-account":
          setField("name", "");
          setMode("signin");
          setError(existingAccountText(outcome.email));
          break;
        case "check-email":
          draft.clear({ email: draft.values.email, name: draft.values.name });
          setPassword("");
          setSentMessage(outcome.message);
          break;
        case "signed-in":
          draft.clear();
          setPassword("");
          break;
      }
    } catch (failure) {
      const shown = signInFailure(failure, mode);
      setError(shown.text);
      setWebsiteReset(shown.websiteReset);
    } finally {
      setBusy(false);
    }
  };

  const openWebsiteReset = () => {
    const url = `${websiteUrl.replace(/\/+$/, "")}/messenger?auth=reset`;
    if (insideHost) void host.send("open_link", { url });
    else window.open(url, "_blank", "noopener");
  };

  return (
    <div className="qbzm-center-page">
      <div style={{ width: "100%", maxWidth: 380, textAlign: "left" }}>
        <div style={{ textAlign: "center", marginBottom: 22 }}>
          <div className="qbzm-wordmark" style={{ fontSize: 34 }}>
            {BRAND.name}
          </div>
          <div className="qbzm-muted">{BRAND.tagline}</div>
        </div>
        <div className="qbzm-card" style={{ padding: 24 }}>
          {sentMessage !== null ? (
            <div data-testid="check-email">
              <h1 style={{ fontSize: 20, margin: "0 0 8px" }}>Check your email</h1>
              <p style={{ margin: "0 0 16px" }}>{sentMessage}</p>
              <button
                type="button"
                className="qbzm-link"
                onClick={() => {
                  setSentMessage(null);
                  switchMode("signin", {});
                }}
              >
                Back to sign in
              </button>
            </div>
          ) : (
            <form noValidate onSubmit={submit} aria-busy={busy}>
              <h1 style={{ fontSize: 20, margin: "0 0 16px" }}>{HEADINGS[mode]}</h1>
              {mode === "signup" && (
                <Field label="Your name">
                  <input
                    className="qbzm-input"
                    name="name"
                    autoComplete="name"
                    maxLength={NAME_MAX}
                    placeholder="The name friends know you by"
                    value={draft.values.name}
                    onChange={(e) => setField("name", e.target.value)}
                  />
                </Field>
              )}
              <Field label="Email">
                <input
                  className="qbzm-input"
                  name="email"
                  type="email"
                  autoComplete="email"
                  value={draft.values.email}
                  onChange={(e) => setField("email", e.target.value)}
                />
              </Field>
              {mode !== "reset" && (
                <Field label="Password">
                  <input
                    className="qbzm-input"
                    name="password"
                    type="password"
                    autoComplete={mode === "signup" ? "new-password" : "current-password"}
                    value={password}
                    onChange={(e) => setPassword(e.target.value)}
                  />
                </Field>
              )}
              {mode === "signin" && insideHost && (
                <label
                  style={{ display: "flex", gap: 8, alignItems: "center", margin: "4px 0 12px" }}
                >
                  <input
                    type="checkbox"
                    checked={remember}
                    onChange={(e) => setRemember(e.target.checked)}
                  />
                  {rememberMeLabel(navigator.userAgent)}
                </label>
              )}
              {error !== null && (
                <p className="qbzm-error-line" role="alert" style={{ margin: "4px 0 12px" }}>
                  {error}
                  {offersPasswordReset(mode, error) && (
                    <>
                      {" "}
                      <button
                        type="button"
                        className="qbzm-link"
                        onClick={() => switchMode("reset", { clearError: true })}
                      >
                        Reset my password
                      </button>
                    </>
                  )}
                </p>
              )}
              {websiteReset && (
                <button
                  type="button"
                  className="qbzm-btn"
                  style={{ width: "100%", marginBottom: 10 }}
                  onClick={openWebsiteReset}
                >
                  Reset on the website instead
                </button>
              )}
              <button
                type="submit"
                className="qbzm-btn qbzm-btn-primary"
                style={{ width: "100%" }}
                disabled={busy}
              >
                {busy ? "One moment…" : MAIN_BUTTONS[mode]}
              </button>
              <div
                className="qbzm-muted"
                style={{ marginTop: 16, fontSize: 13, textAlign: "center" }}
              >
                {mode === "signin" ? (
                  <>
                    New here?{" "}
                    <button
                      type="button"
                      className="qbzm-link"
                      onClick={() => switchMode("signup", {})}
                    >
                      Create an account
                    </button>
                    {" · "}
                    <button
                      type="button"
                      className="qbzm-link"
                      onClick={() => switchMode("reset", { clearError: true })}
                    >
                      Forgot password
                    </button>
                  </>
                ) : (
                  <button
                    type="button"
                    className="qbzm-link"
                    onClick={() =>
                      switchMode("signin", { clearError: true, hideWebsiteReset: true })
                    }
                  >
                    I already have an account
                  </button>
                )}
              </div>
            </form>
          )}
        </div>
      </div>
    </div>
  );
}

function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label style={{ display: "block", marginBottom: 12 }}>
      <span style={{ display: "block", fontSize: 13, fontWeight: 600, marginBottom: 5 }}>
        {label}
      </span>
      {children}
    </label>
  );
}
