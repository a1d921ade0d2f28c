// "plova couldn't start": shown when the page fails before or while drawing its first view.
import { Component, type ErrorInfo, type ReactNode } from "react";
import { BRAND } from "../brand";

export const START_FAILURE_HEADING = `${BRAND.name} couldn't start`;
export const UNKNOWN_ERROR = "Unknown error";

export function failureMessage(failure: unknown): string {
  if (failure instanceof Error && failure.message) return failure.message;
  if (typeof failure === "string" && failure) return failure;
  return UNKNOWN_ERROR;
}

const boxStyle = {
  maxWidth: 460,
  margin: "15vh auto 0",
  padding: "0 24px",
  textAlign: "center",
} as const;

export function StartFailure({ message }: { message: string }) {
  return (
    <div style={boxStyle} role="alert">
      <h1 style={{ fontSize: 20, margin: "0 0 8px" }}>{START_FAILURE_HEADING}</h1>
      <p className="qbzm-muted" style={{ margin: "0 0 18px", overflowWrap: "anywhere" }}>
        {message}
      </p>
      <button type="button" className="qbzm-btn qbzm-btn-primary" onClick={() => location.reload()}>
        Try again
      </button>
    </div>
  );
}

/**
 * Draws the failure screen without React, for failures that happen before or while React
 * mounts (React itself may be what failed).
 */
export function showStartFailure(root: HTMLElement, failure: unknown): void {
  root.replaceChildren();
  const box = document.createElement("div");
  box.setAttribute("role", "alert");
  Object.assign(box.style, {
    maxWidth: "460px",
    margin: "15vh auto 0",
    padding: "0 24px",
    textAlign: "center",
  });
  const heading = document.createElement("h1");
  heading.textContent = START_FAILURE_HEADING;
  Object.assign(heading.style, { fontSize: "20px", margin: "0 0 8px" });
  const message = document.createElement("p");
  message.className = "qbzm-muted";
  message.textContent = failureMessage(failure);
  Object.assign(message.style, { margin: "0 0 18px", overflowWrap: "anywhere" });
  const retry = document.createElement("button");
  retry.type = "button";
  retry.className = "qbzm-btn qbzm-btn-primary";
  retry.textContent = "Try again";
  retry.addEventListener("click", () => location.reload());
  box.append(heading, message, retry);
  root.append(box);
}

/**
 * Until something has been drawn into the root, an uncaught error or rejection in the page
 * replaces the empty root with the failure screen. Returns the function that stops watching.
 */
export function watchEarlyFailures(root: HTMLElement): () => void {
  const onFailure = (failure: unknown) => {
    if (root.childElementCount === 0) showStartFailure(root, failure);
  };
  const onError = (event: ErrorEvent) => onFailure(event.error ?? event.message);
  const onRejection = (event: PromiseRejectionEvent) => onFailure(event.reason);
  window.addEventListener("error", onError);
  window.addEventListener("unhandledrejection", onRejection);
  return () => {
    window.removeEventListener("error", onError);
    window.removeEventListener("unhandledrejection", onRejection);
  };
}

interface BoundaryState {
  failure: unknown;
  failed: boolean;
}

/** The top-level boundary: an error while drawing any view shows the failure screen instead. */
export class TopBoundary extends Component<{ children: ReactNode }, BoundaryState> {
  override state: BoundaryState = { failure: null, failed: false };

  static getDerivedStateFromError(failure: unknown): BoundaryState {
    return { failure, failed: true };
  }

  override componentDidCatch(failure: unknown, info: ErrorInfo): void {
    console.error("plova view failed", failure, info.componentStack);
  }

  override render() {
    if (this.state.failed) return <StartFailure message={failureMessage(this.state.failure)} />;
    return this.props.children;
  }
}
