// Realtime benchmark on loopback: broadcast fan-out with 1,000 sockets on 100 public channels
// (deliveries per second, send-to-receipt latency p50/p99) and presence joins per second.
// Speaks the Phoenix protocol 2.0.0 directly over Node's WebSocket so the client costs little.
// Usage: node --experimental-websocket realtime-fanout.mjs   (PLOVA_BACKEND_URL, PLOVA_PUBLISHABLE_KEY set)
const base = process.env.PLOVA_BACKEND_URL;
const apikey = process.env.PLOVA_PUBLISHABLE_KEY;
if (!base || !apikey) throw new Error('PLOVA_BACKEND_URL and PLOVA_PUBLISHABLE_KEY must be set');
const SOCKETS = Number(process.env.BENCH_SOCKETS ?? 1000);
const CHANNELS = Number(process.env.BENCH_CHANNELS ?? 100);
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 40);
const PRESENCE = Number(process.env.BENCH_PRESENCE ?? 300);
const wsUrl = `${base.replace(/^http/, 'ws')}/realtime/v1/websocket?apikey=${encodeURIComponent(apikey)}&vsn=2.0.0`;
const now = () => performance.timeOrigin + performance.now();
const deadline = setTimeout(() => { console.error('benchmark: gave up after 120 s'); process.exit(1); }, 120_000);

let refCounter = 0;
const nextRef = () => String(++refCounter);

function open() {
  return new Promise((resolve, reject) => {
    const ws = new WebSocket(wsUrl);
    ws.pending = new Map();
    ws.onopen = () => resolve(ws);
    ws.onerror = (e) => reject(new Error(`socket failed: ${e.message ?? e.type}`));
    ws.onmessage = (m) => {
      const [, ref, topic, event, payload] = JSON.parse(m.data);
      if (event === 'phx_reply' && ws.pending.has(ref)) {
        ws.pending.get(ref)(payload);
        ws.pending.delete(ref);
      } else if (ws.onframe) ws.onframe(topic, event, payload);
    };
  });
}

function push(ws, joinRef, topic, event, payload) {
  const ref = nextRef();
  return new Promise((resolve) => {
    ws.pending.set(ref, resolve);
    ws.send(JSON.stringify([joinRef, ref, topic, event, payload]));
  });
}

async function join(ws, topic, config) {
  const joinRef = nextRef();
  const reply = await push(ws, joinRef, topic, 'phx_join', { config });
  if (reply.status !== 'ok') throw new Error(`join refused: ${JSON.stringify(reply)}`);
  return joinRef;
}

async function inBatches(count, size, make) {
  const out = [];
  for (let i = 0; i < count; i += size) {
    out.push(...(await Promise.all(Array.from({ length: Math.min(size, count - i) }, (_, k) => make(i + k)))));
  }
  return out;
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
const publicConfig = { broadcast: { self: false, ack: false }, presence: { key: '', enabled: false }, private: false };

// 1. Fan-out.
const connectStart = now();
const sockets = await inBatches(SOCKETS, 100, () => open());
const latencies = [];
let lastReceipt = 0;
await inBatches(SOCKETS, 100, async (i) => {
  const ws = sockets[i];
  ws.onframe = (topic, event, payload) => {
    if (event !== 'broadcast') return;
    const t = now();
    latencies.push(t - payload.payload.sent);
    lastReceipt = t;
  };
  await join(ws, `realtime:bench-${i % CHANNELS}`, publicConfig);
});
console.log(`connected and joined ${SOCKETS} sockets on ${CHANNELS} channels in ${((now() - connectStart) / 1000).toFixed(2)} s`);

const sender = await open();
const senderRefs = [];
for (let c = 0; c < CHANNELS; c++) senderRefs.push(await join(sender, `realtime:bench-${c}`, publicConfig));
// Each phase sends ROUNDS rounds (one broadcast per channel) spaced `gapMs` apart: a light load for
// the latency of an idle system, then a heavy one for throughput.
async function phase(name, rounds, gapMs) {
  latencies.length = 0;
  const expected = rounds * CHANNELS * (SOCKETS / CHANNELS);
  const sendStart = now();
  for (let r = 0; r < rounds; r++) {
    for (let c = 0; c < CHANNELS; c++) {
      sender.send(JSON.stringify([senderRefs[c], null, `realtime:bench-${c}`, 'broadcast',
        { type: 'broadcast', event: 'bench', payload: { sent: now(), r } }]));
    }
    await new Promise((resolve) => setTimeout(resolve, gapMs));
  }
  while (latencies.length < expected && now() - sendStart < 60_000) await new Promise((resolve) => setTimeout(resolve, 20));
  const seconds = (lastReceipt - sendStart) / 1000;
  const sorted = [...latencies].sort((a, b) => a - b);
  console.log(`broadcast fan-out, ${name} (${Math.round((CHANNELS * 1000) / gapMs)} sends/s offered): ${rounds * CHANNELS} sends,` +
    ` ${sorted.length}/${expected} deliveries in ${seconds.toFixed(2)} s = ${Math.round(sorted.length / seconds)} deliveries/s;` +
    ` latency p50 ${percentile(sorted, 50).toFixed(1)} ms, p99 ${percentile(sorted, 99).toFixed(1)} ms, max ${sorted[sorted.length - 1].toFixed(1)} ms`);
}
await phase('light', 10, 200);
await phase('heavy', ROUNDS, 25);

// 2. Presence joins: PRESENCE sockets join one presence channel and track; every member hears every diff.
const presenceTopic = 'realtime:bench-presence';
const joinStart = now();
await inBatches(PRESENCE, 50, async (i) => {
  const ws = sockets[i];
  ws.onframe = null;
  const joinRef = await join(ws, presenceTopic, { ...publicConfig, presence: { key: `device-${i}`, enabled: true } });
  const reply = await push(ws, joinRef, presenceTopic, 'presence', { type: 'presence', event: 'track', payload: { status: 'online', since: Date.now() } });
  if (reply.status !== 'ok') throw new Error('track refused');
});
const joinSeconds = (now() - joinStart) / 1000;
console.log(`presence: ${PRESENCE} joins with track in ${joinSeconds.toFixed(2)} s = ${Math.round(PRESENCE / joinSeconds)} joins/s` +
  ` (each diff goes to every member: ${Math.round((PRESENCE * (PRESENCE + 1)) / 2)} presence frames)`);

for (const ws of [...sockets, sender]) ws.close();
clearTimeout(deadline);
