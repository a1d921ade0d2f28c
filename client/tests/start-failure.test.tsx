import { render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { TopBoundary, showStartFailure, watchEarlyFailures } from "../core/bootstrap/start-failure";

function Broken(): never {
  throw new Error("profile row missing");
}

describe("start failure screen", () => {
  it("the top-level boundary replaces a view that fails while drawing", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    render(
      <TopBoundary>
        <Broken />
      </TopBoundary>,
    );
    expect(screen.getByRole("heading", { name: "plova couldn't start" })).toBeInTheDocument();
    expect(screen.getByText("profile row missing")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Try again" })).toBeInTheDocument();
    vi.restoreAllMocks();
  });

  it("an early failure fills only an empty root, with 'Unknown error' when it has no message", () => {
    const root = document.createElement("div");
    const stop = watchEarlyFailures(root);
    window.dispatchEvent(new ErrorEvent("error", { error: undefined, message: "" }));
    expect(root.querySelector("h1")?.textContent).toBe("plova couldn't start");
    expect(root.querySelector("p")?.textContent).toBe("Unknown error");

    // Once something is drawn, later errors are left to the view.
    root.replaceChildren(document.createElement("main"));
    window.dispatchEvent(new ErrorEvent("error", { error: new Error("later") }));
    expect(root.querySelector("h1")).toBeNull();
    stop();

    showStartFailure(root, new Error("mount failed"));
    expect(root.textContent).toContain("mount failed");
  });
});
