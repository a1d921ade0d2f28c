import { cleanup, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { MainWindow } from "../core/main-window/main-window";
import { installFakeHost } from "./fake-host";

afterEach(() => {
  cleanup();
  delete window.plovaHost;
  localStorage.clear();
});

describe("main window with the repository's build settings", () => {
  it("opens, finds no stored session, shows the sign-in screen and tells the host", async () => {
    const fake = installFakeHost("main");
    render(
      <MainWindow heartbeatWorker={false} workerUrl="http://localhost/realtime-heartbeat.js" />,
    );
    expect(screen.getByText("Opening plova…")).toBeInTheDocument();
    expect(await screen.findByRole("heading", { name: "Welcome back" })).toBeInTheDocument();
    await waitFor(() => expect(fake.commands("share_session")).toEqual([{ session: null }]));
    expect(fake.commands("set_unread")).toEqual([{ count: 0 }, { count: 0 }]);
    // Inside the host the saved login is asked for and the remember-me box is offered.
    expect(fake.commands("saved_login")).toHaveLength(1);
    expect(
      screen.getByRole("checkbox", { name: "Remember me on this computer" }),
    ).toBeInTheDocument();
  });
});
