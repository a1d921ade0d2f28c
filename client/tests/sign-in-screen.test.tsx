import { cleanup, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { host } from "../core/host/host-bridge";
import { SignInScreen } from "../core/signin/sign-in-screen";
import type { PasswordAuth } from "../core/signin/submit";
import { installFakeHost, type FakeHost } from "./fake-host";

const SITE = "https://plova.app";

function auth(patch: Partial<PasswordAuth> = {}): PasswordAuth {
  return {
    signInWithPassword: vi.fn(async () => ({ data: {}, error: null })),
    signUp: vi.fn(async () => ({ data: { user: { identities: [] }, session: null }, error: null })),
    resetPasswordForEmail: vi.fn(async () => ({ data: {}, error: null })),
    ...patch,
  };
}

let fake: FakeHost | null = null;
beforeEach(() => localStorage.clear());
afterEach(() => {
  cleanup();
  fake?.remove();
  fake = null;
});

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;

describe("sign-in screen", () => {
  it("shows the three modes with their texts", async () => {
    const user = userEvent.setup();
    render(<SignInScreen auth={auth()} host={host} websiteUrl={SITE} />);
    expect(screen.getByText("plova")).toBeInTheDocument();
    expect(screen.getByText("Stay connected to the people that matter.")).toBeInTheDocument();
    expect(screen.getByRole("heading", { name: "Welcome back" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Sign in" })).toBeInTheDocument();
    expect(screen.getByText(/New here\?/)).toBeInTheDocument();
    // Outside the host there is no remember-me box.
    expect(screen.queryByRole("checkbox")).toBeNull();

    await user.click(screen.getByRole("button", { name: "Create an account" }));
    expect(screen.getByRole("heading", { name: "Join plova" })).toBeInTheDocument();
    expect(field("Your name").placeholder).toBe("The name friends know you by");
    expect(field("Your name").maxLength).toBe(40);
    expect(screen.getByRole("button", { name: "Create account" })).toBeInTheDocument();

    await user.click(screen.getByRole("button", { name: "I already have an account" }));
    await user.click(screen.getByRole("button", { name: "Forgot password" }));
    expect(screen.getByRole("heading", { name: "Reset your password" })).toBeInTheDocument();
    expect(screen.queryByLabelText("Password")).toBeNull();
    expect(screen.getByRole("button", { name: "Send reset link" })).toBeInTheDocument();
  });

  it("keeps the e-mail and name as a draft, never the password", async () => {
    const user = userEvent.setup();
    render(<SignInScreen auth={auth()} host={host} websiteUrl={SITE} />);
    await user.click(screen.getByRole("button", { name: "Create an account" }));
    await user.type(field("Your name"), "Ada");
    await user.type(field("Email"), "ada@example.com");
    await user.type(field("Password"), "secret-pass");
    const stored = localStorage.getItem("qbz.draft.anon.auth")!;
    expect(JSON.parse(stored)).toEqual({ email: "ada@example.com", name: "Ada" });
    expect(stored).not.toContain("secret-pass");

    cleanup();
    render(<SignInScreen auth={auth()} host={host} websiteUrl={SITE} />);
    expect(field("Email").value).toBe("ada@example.com");
  });

  it("inside the host fills in the saved login and ticks remember-me", async () => {
    fake = installFakeHost("main");
    fake.answers.set("saved_login", () => ({ email: "saved@example.com", password: "pw-saved" }));
    render(<SignInScreen auth={auth()} host={host} websiteUrl={SITE} />);
    await waitFor(() => expect(field("Email").value).toBe("saved@example.com"));
    expect(field("Password").value).toBe("pw-saved");
    expect(
      screen.getByRole("checkbox", { name: /Remember me on this (computer|Mac)/ }),
    ).toBeChecked();
  });

  it("an existing e-mail on create account returns to sign-in with the text and the reset link", async () => {
    const user = userEvent.setup();
    render(<SignInScreen auth={auth()} host={host} websiteUrl={SITE} />);
    await user.click(screen.getByRole("button", { name: "Create an account" }));
    await user.type(field("Your name"), "Ada");
    await user.type(field("Email"), "ada@example.com");
    await user.type(field("Password"), "12345678{Enter}");
    expect(await screen.findByRole("heading", { name: "Welcome back" })).toBeInTheDocument();
    expect(screen.getByRole("alert")).toHaveTextContent(
      "You already have an account with ada@example.com – maybe from Vantor. Sign in below with the same password, or reset it.",
    );
    expect(field("Password").value).toBe("12345678");
    await user.click(screen.getByRole("button", { name: "Reset my password" }));
    expect(screen.getByRole("heading", { name: "Reset your password" })).toBeInTheDocument();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("shows 'One moment…' while busy and the check-your-email panel after a reset", async () => {
    const user = userEvent.setup();
    let finish!: () => void;
    const slow = auth({
      resetPasswordForEmail: vi.fn(
        () =>
          new Promise<{ data: object; error: null }>(
            (resolve) => (finish = () => resolve({ data: {}, error: null })),
          ),
      ),
    });
    render(<SignInScreen auth={slow} host={host} websiteUrl={SITE} />);
    await user.click(screen.getByRole("button", { name: "Forgot password" }));
    await user.type(field("Email"), "ada@example.com{Enter}");
    expect(screen.getByRole("button", { name: "One moment…" })).toBeDisabled();
    finish();
    expect(await screen.findByRole("heading", { name: "Check your email" })).toBeInTheDocument();
    expect(
      screen.getByText("If ada@example.com has an account, a reset link is on its way."),
    ).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Back to sign in" }));
    expect(screen.getByRole("heading", { name: "Welcome back" })).toBeInTheDocument();
  });

  it("a network failure in reset mode offers the website, which opens through the host", async () => {
    fake = installFakeHost("main");
    const user = userEvent.setup();
    const offline = auth({
      resetPasswordForEmail: vi.fn(async () => ({ data: null, error: new Error("Load failed") })),
    });
    render(<SignInScreen auth={offline} host={host} websiteUrl={SITE} />);
    await user.click(screen.getByRole("button", { name: "Forgot password" }));
    await user.type(field("Email"), "ada@example.com{Enter}");
    const button = await screen.findByRole(
      "button",
      { name: "Reset on the website instead" },
      { timeout: 3000 },
    );
    expect(screen.getByRole("alert")).toHaveTextContent(
      "Couldn't reach plova. Check your internet connection and try again.",
    );
    await user.click(button);
    expect(fake.commands("open_link")).toEqual([{ url: "https://plova.app/messenger?auth=reset" }]);
    await user.click(screen.getByRole("button", { name: "I already have an account" }));
    expect(screen.queryByRole("button", { name: "Reset on the website instead" })).toBeNull();
  });
});
