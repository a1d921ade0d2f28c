// The main window: checks the build's settings, connects, and shows the sign-in screen or the
// signed-in view for the current session.
import { useMemo } from "react";
import { buildSettings } from "../bootstrap/build-settings";
import { connectMainWindow } from "../backend/connection";
import { host } from "../host/host-bridge";
import { SignInScreen } from "../signin/sign-in-screen";
import { signOutHere } from "../signin/sign-out";
import { useAccountSession } from "../signin/use-account-session";
import { ConfigProblem } from "./config-problem";
import { planConnection, tryConnect } from "./connect";
import { OpeningPage } from "./opening-page";
import { SignedInPage } from "./signed-in-page";

interface Props {
  heartbeatWorker: boolean;
  workerUrl: string;
}

export function MainWindow({ heartbeatWorker, workerUrl }: Props) {
  const connection = useMemo(() => {
    const plan = planConnection(heartbeatWorker, workerUrl);
    if (!plan.ok) return plan;
    return tryConnect(() => connectMainWindow(plan.settings));
  }, [heartbeatWorker, workerUrl]);
  const main = connection.ok ? connection.value : null;
  const session = useAccountSession(main?.auth ?? null, host);

  if (!main) {
    return <ConfigProblem problem={connection.ok ? "" : connection.problem} showFix />;
  }
  if (session === undefined) return <OpeningPage />;
  if (session === null) {
    return (
      <SignInScreen auth={main.client.auth} host={host} websiteUrl={buildSettings.websiteUrl} />
    );
  }
  const signOut = () =>
    signOutHere({
      auth: main.auth,
      stopAutoRefresh: main.stopAutoRefresh,
      host,
      reload: () => location.reload(),
    });
  // Remounted from scratch when the user changes.
  return (
    <SignedInPage key={session.user.id} email={session.user.email ?? null} onSignOut={signOut} />
  );
}
