import { test } from 'node:test';
import assert from 'node:assert/strict';
import { newClient, signedInClient, uniqueEmail, url, key } from './helpers.mjs';

test('sign-up confirms at once, opens a session and makes a profile', async () => {
  const { client, email, session, user } = await signedInClient('signup', 'Ana Lopez');
  assert.ok(session?.access_token, 'a session comes with the sign-up');
  assert.equal(user.email, email);
  assert.equal(user.identities.length, 1);
  assert.equal(user.user_metadata.display_name, 'Ana Lopez');
  const payload = JSON.parse(Buffer.from(session.access_token.split('.')[1], 'base64url').toString());
  assert.equal(payload.sub, user.id);
  assert.equal(payload.role, 'authenticated');
  assert.equal(payload.aud, 'authenticated');
  assert.ok(payload.session_id);
  assert.ok(payload.exp > Date.now() / 1000);
  const { data: profile, error } = await client.from('profiles').select('id, display_name, username').single();
  assert.equal(error, null);
  assert.deepEqual(profile, { id: user.id, display_name: 'Ana Lopez', username: null });
});

test('sign-up with an e-mail that has an account answers a user without identities and no session', async () => {
  const { email } = await signedInClient('dup');
  const { data, error } = await newClient().auth.signUp({ email: email.toUpperCase(), password: 'another password' });
  assert.equal(error, null);
  assert.equal(data.session, null);
  assert.ok(data.user);
  assert.deepEqual(data.user.identities, []);
});

test('sign-in with the right password, and the failures auth-js maps', async () => {
  const { email, password, user } = await signedInClient('signin');
  const client = newClient();
  const ok = await client.auth.signInWithPassword({ email, password });
  assert.equal(ok.error, null);
  assert.equal(ok.data.user.id, user.id);

  const wrong = await newClient().auth.signInWithPassword({ email, password: 'not it at all' });
  assert.equal(wrong.error.status, 400);
  assert.equal(wrong.error.code, 'invalid_credentials');
  assert.match(wrong.error.message, /invalid login/i);

  const nobody = await newClient().auth.signInWithPassword({ email: uniqueEmail('nobody'), password: 'whatever1' });
  assert.equal(nobody.error.code, 'invalid_credentials');

  const weak = await newClient().auth.signUp({ email: uniqueEmail('weak'), password: '123' });
  assert.equal(weak.error.code, 'weak_password');
  assert.equal(weak.error.status, 422);
  assert.deepEqual(weak.error.reasons, ['length']);
});

test('repeated wrong passwords for one e-mail are rate limited, even the right one then', async () => {
  const { email, password } = await signedInClient('throttle');
  const client = newClient();
  for (let i = 0; i < 5; i++) {
    const { error } = await client.auth.signInWithPassword({ email, password: `wrong-${i}-password` });
    assert.equal(error.code, 'invalid_credentials');
  }
  const limited = await client.auth.signInWithPassword({ email, password });
  assert.equal(limited.error.status, 429);
  assert.equal(limited.error.code, 'over_request_rate_limit');
  assert.match(limited.error.message, /rate limit/i);
  // Another address is not affected.
  const other = await signedInClient('throttle-other');
  const fine = await newClient().auth.signInWithPassword({ email: other.email, password: other.password });
  assert.equal(fine.error, null);
});

test('refresh tokens rotate and a spent one is refused and ends the session', async () => {
  const { client, session } = await signedInClient('refresh');
  const first = await client.auth.refreshSession({ refresh_token: session.refresh_token });
  assert.equal(first.error, null);
  assert.notEqual(first.data.session.refresh_token, session.refresh_token);
  assert.ok(first.data.session.access_token);

  const reused = await newClient().auth.refreshSession({ refresh_token: session.refresh_token });
  assert.equal(reused.error.code, 'refresh_token_already_used');
  assert.equal(reused.error.status, 400);
  // Reuse means a copy is out there: the rotated token no longer works either.
  const after = await newClient().auth.refreshSession({ refresh_token: first.data.session.refresh_token });
  assert.ok(after.error);

  const unknown = await newClient().auth.refreshSession({ refresh_token: 'not-a-token' });
  assert.equal(unknown.error.code, 'refresh_token_not_found');
});

test('get and update the user, then sign out ends the session', async () => {
  const { client, email, session } = await signedInClient('user');
  const got = await client.auth.getUser();
  assert.equal(got.error, null);
  assert.equal(got.data.user.email, email);

  const updated = await client.auth.updateUser({ password: 'a brand new password', data: { display_name: 'Renamed' } });
  assert.equal(updated.error, null);
  assert.equal(updated.data.user.user_metadata.display_name, 'Renamed');
  const relog = await newClient().auth.signInWithPassword({ email, password: 'a brand new password' });
  assert.equal(relog.error, null);

  const out = await client.auth.signOut();
  assert.equal(out.error, null);
  const res = await fetch(`${url}/auth/v1/user`, { headers: { apikey: key, Authorization: `Bearer ${session.access_token}` } });
  assert.equal(res.status, 403);
  assert.equal((await res.json()).code, 'session_not_found');
  const refreshed = await newClient().auth.refreshSession({ refresh_token: session.refresh_token });
  assert.ok(refreshed.error, 'the signed-out session cannot be refreshed');
});

test('password reset answers success whether or not the account exists', async () => {
  const { email } = await signedInClient('reset');
  for (const address of [email, uniqueEmail('no-account')]) {
    const { error } = await newClient().auth.resetPasswordForEmail(address, { redirectTo: 'https://plova.app/reset-password?from=desktop' });
    assert.equal(error, null);
  }
});

test('every request needs the publishable key; answers carry the API version header and CORS', async () => {
  const none = await fetch(`${url}/rest/v1/profiles`);
  assert.equal(none.status, 401);
  const wrongKey = await fetch(`${url}/auth/v1/user`, { headers: { apikey: 'sb_publishable_wrong' } });
  assert.equal(wrongKey.status, 401);
  const viaQuery = await fetch(`${url}/auth/v1/settings?apikey=${key}`);
  assert.equal(viaQuery.status, 200);
  assert.equal(viaQuery.headers.get('x-supabase-api-version'), '2024-01-01');

  const preflight = await fetch(`${url}/rest/v1/profiles`, {
    method: 'OPTIONS',
    headers: { Origin: 'plova://app', 'Access-Control-Request-Method': 'POST', 'Access-Control-Request-Headers': 'apikey, authorization, content-type, prefer' },
  });
  assert.equal(preflight.status, 204);
  assert.equal(preflight.headers.get('access-control-allow-origin'), 'plova://app');
  assert.match(preflight.headers.get('access-control-allow-headers'), /prefer/);
  const foreign = await fetch(`${url}/auth/v1/settings`, { headers: { apikey: key, Origin: 'https://evil.example' } });
  assert.equal(foreign.headers.get('access-control-allow-origin'), null);
  const own = await fetch(`${url}/auth/v1/settings`, { headers: { apikey: key, Origin: 'plova://app' } });
  assert.equal(own.headers.get('access-control-allow-origin'), 'plova://app');
  assert.match(own.headers.get('access-control-expose-headers'), /X-Supabase-Api-Version/i);
  assert.match(own.headers.get('access-control-expose-headers'), /Content-Range/i);
});
