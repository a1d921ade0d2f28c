// Start of the page: which window this is, the heartbeat worker probe, then the view for the
// window kind under the top-level boundary.
import { createRoot } from "react-dom/client";
import { heartbeatWorkerUrl, probeHeartbeatWorker } from "./bootstrap/heartbeat-probe";
import { TopBoundary, showStartFailure, watchEarlyFailures } from "./bootstrap/start-failure";
import { windowKindFromLabel, type WindowKind } from "./bootstrap/window-kind";
import { ChatWindow } from "./chat-window/chat-window";
import { host } from "./host/host-bridge";
import { MainWindow } from "./main-window/main-window";
import { injectTheme } from "./theme/inject-theme";

function View({
  kind,
  heartbeatWorker,
  workerUrl,
}: {
  kind: WindowKind;
  heartbeatWorker: boolean;
  workerUrl: string;
}) {
  switch (kind.kind) {
    case "main":
      return <MainWindow heartbeatWorker={heartbeatWorker} workerUrl={workerUrl} />;
    case "chat":
      return (
        <ChatWindow
          friendId={kind.friendId}
          heartbeatWorker={heartbeatWorker}
          workerUrl={workerUrl}
        />
      );
    case "popup":
      // The popup card view replaces this empty page.
      return <div />;
  }
}

async function start(root: HTMLElement) {
  // Stays on for the page's life: it only acts while the root is still empty.
  watchEarlyFailures(root);
  injectTheme();
  const kind = windowKindFromLabel(host.label());
  const workerUrl = heartbeatWorkerUrl();
  const heartbeatWorker = kind.kind === "popup" ? false : await probeHeartbeatWorker(workerUrl);
  try {
    createRoot(root).render(
      <TopBoundary>
        <View kind={kind} heartbeatWorker={heartbeatWorker} workerUrl={workerUrl} />
      </TopBoundary>,
    );
  } catch (failure) {
    showStartFailure(root, failure);
  }
}

const root = document.getElementById("root");
if (root) void start(root);
