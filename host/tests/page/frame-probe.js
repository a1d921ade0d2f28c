// Runs inside a frame of the test page and tries to reach the host directly.
(async () => {
  const result = { hasBridge: typeof window.plovaHost !== "undefined", answer: null, error: null };
  try {
    const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.plova;
    if (!channel) {
      result.error = "no channel";
    } else {
      result.answer = await channel.postMessage(JSON.stringify({ kind: "invoke", command: "show_main", args: {} }));
    }
  } catch (e) {
    result.error = String(e && e.message !== undefined ? e.message : e);
  }
  parent.__frameResult = result;
})();
