// Heartbeat worker of the realtime connection: a worker's timers keep their pace while the
// window is hidden, unlike the page's own timers. On {event: "start", interval} it posts
// {event: "keepAlive"} every `interval` milliseconds; the realtime client sends a heartbeat on each.
let timer = null;
self.addEventListener("message", (message) => {
  const data = message.data;
  if (!data || data.event !== "start") return;
  if (timer !== null) clearInterval(timer);
  timer = setInterval(
    () => self.postMessage({ event: "keepAlive" }),
    Number(data.interval) || 25000,
  );
});
