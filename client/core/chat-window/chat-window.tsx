// PLACEHOLDER until the chat-window view exists: a chat window borrows the main window's
// session through the host and, for now, only shows whom it is for.
import { useEffect, useMemo, useState } from "react";
import { connectChatWindow } from "../backend/connection";
import { host } from "../host/host-bridge";
import { ConfigProblem } from "../main-window/config-problem";
import { planConnection, tryConnect } from "../main-window/connect";

interface Props {
  friendId: string;
  heartbeatWorker: boolean;
  workerUrl: string;
}

export function ChatWindow({ friendId, heartbeatWorker, workerUrl }: Props) {
  const connection = useMemo(() => {
    const plan = planConnection(heartbeatWorker, workerUrl);
    if (!plan.ok) return plan;
    return tryConnect(() => connectChatWindow(plan.settings, host));
  }, [heartbeatWorker, workerUrl]);
  const chat = connection.ok ? connection.value : null;
  const [signedIn, setSignedIn] = useState<boolean | null>(null);

  useEffect(() => {
    if (!chat) return;
    let live = true;
    void chat.borrowed.session().then((session) => {
      if (live) setSignedIn(session !== null);
    });
    const stop = chat.borrowed.onChange((session) => setSignedIn(session !== null));
    return () => {
      live = false;
      stop();
    };
  }, [chat]);

  if (!chat)
    return <ConfigProblem problem={connection.ok ? "" : connection.problem} showFix={false} />;
  return (
    <div className="qbzm-center-page qbzm-muted" data-friend-id={friendId}>
      {signedIn === false ? "Signed out" : ""}
    </div>
  );
}
