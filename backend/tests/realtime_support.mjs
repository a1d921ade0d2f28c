// Shared steps for the realtime conformance tests.
import { createHmac, randomUUID } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { join as joinPath } from 'node:path';
import { newClient, url, key } from './helpers.mjs';

export const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Waits until `check()` is true, polling; fails after `ms`.
export async function eventually(check, ms = 5000, what = 'condition') {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (check()) return;
    await delay(20);
  }
  throw new Error(`timed out waiting for ${what}`);
}

// Subscribes and resolves with the first final state: 'SUBSCRIBED', or an Error for a refusal.
export function join(channel) {
  return new Promise((resolve) => {
    channel.subscribe((status, err) => {
      if (status === 'SUBSCRIBED') resolve('SUBSCRIBED');
      else if (status === 'CHANNEL_ERROR' || status === 'TIMED_OUT') resolve(err ?? new Error(status));
    });
  });
}

// A second signed-in client of the same account (another device).
export async function secondDevice(account) {
  const client = newClient();
  const { error } = await client.auth.signInWithPassword({ email: account.email, password: account.password });
  if (error) throw error;
  return client;
}

export const uniqueTopic = (tag) => `conftest:${tag}-${randomUUID()}`;

// An access token for `userId` that expires in `seconds`, signed with the local server's secret
// (read from its state folder), to watch what the server does when a token runs out.
export function shortLivedToken(userId, seconds) {
  const dir = process.env.PLOVA_BACKEND_DIR;
  if (!dir) throw new Error('PLOVA_BACKEND_DIR must be set');
  const secret = readFileSync(joinPath(dir, 'secrets', 'jwt-secret'), 'utf8').trim();
  const now = Math.floor(Date.now() / 1000);
  const b64 = (value) => Buffer.from(JSON.stringify(value)).toString('base64url');
  const body = `${b64({ alg: 'HS256', typ: 'JWT' })}.${b64({ sub: userId, role: 'authenticated', aud: 'authenticated', iat: now, exp: now + seconds })}`;
  return `${body}.${createHmac('sha256', secret).update(body).digest('base64url')}`;
}

// Cuts every realtime socket on the server (test controls must be on).
export async function dropAllSockets() {
  const res = await fetch(`${url}/realtime/v1/test/drop-sockets`, { method: 'POST', headers: { apikey: key } });
  if (!res.ok) throw new Error(`drop-sockets answered ${res.status}`);
  return (await res.json()).dropped;
}

export async function closeAll(...clients) {
  for (const c of clients) {
    await c.removeAllChannels();
    c.realtime.disconnect();
  }
}
