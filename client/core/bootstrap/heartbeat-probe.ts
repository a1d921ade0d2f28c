// Probes the realtime heartbeat worker. The webview slows a hidden window's own timers so much
// that the realtime server drops the connection; a worker's timers keep running. The probe
// finds out whether a worker can run here at all (a content policy may block it).

export const HEARTBEAT_WORKER_FILE = "realtime-heartbeat.js";
export const PROBE_TIMEOUT_MS = 1500;

/** The worker's address beside index.html, both at plova://app/ and under /app/ on a server. */
export function heartbeatWorkerUrl(): string {
  return new URL(HEARTBEAT_WORKER_FILE, document.baseURI).href;
}

type WorkerFactory = (url: string) => Worker;

const defaultFactory: WorkerFactory = (url) => new Worker(url);

export function probeHeartbeatWorker(
  url: string,
  timeoutMs: number = PROBE_TIMEOUT_MS,
  makeWorker: WorkerFactory = defaultFactory,
): Promise<boolean> {
  return new Promise((resolve) => {
    let worker: Worker | null = null;
    let settled = false;
    const finish = (works: boolean) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      try {
        worker?.terminate();
      } catch {
        // Already gone.
      }
      resolve(works);
    };
    const timer = setTimeout(() => finish(false), timeoutMs);
    try {
      worker = makeWorker(url);
      worker.onmessage = () => finish(true);
      worker.onerror = () => finish(false);
      worker.postMessage({ event: "start", interval: 10 });
    } catch {
      finish(false);
    }
  });
}
