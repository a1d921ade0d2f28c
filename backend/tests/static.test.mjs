import { test } from 'node:test';
import assert from 'node:assert/strict';
import { request } from 'node:https';
import { url } from './helpers.mjs';

// fetch() normalises "..", so traversal attempts go out as raw request targets.
function rawGet(path) {
  return new Promise((resolve, reject) => {
    const target = new URL(url);
    const req = request({ host: target.hostname, port: target.port, path, method: 'GET' }, (res) => {
      let body = '';
      res.on('data', (chunk) => (body += chunk));
      res.on('end', () => resolve({ status: res.statusCode, type: res.headers['content-type'], body }));
    });
    req.on('error', reject);
    req.end();
  });
}

test('the web client files are served under /app/ without a key', async () => {
  const index = await rawGet('/app/');
  assert.equal(index.status, 200);
  assert.match(index.type, /text\/html/);
  assert.match(index.body, /id="root"/);
  const script = await rawGet('/app/assets/app.js');
  assert.equal(script.status, 200);
  assert.match(script.type, /javascript/);
  const route = await rawGet('/app/chat/someone');
  assert.equal(route.status, 200, 'client-side routes load the page');
  assert.equal((await rawGet('/app/assets/missing.js')).status, 404);
});

test('paths cannot leave the served folder', async () => {
  for (const path of [
    '/app/../../../etc/passwd',
    '/app/%2e%2e/%2e%2e/etc/passwd',
    '/app/assets/..%2f..%2f..%2fetc%2fpasswd',
    '/app/.hidden',
    '/app//etc/passwd',
    '/app/..%5c..%5cetc%5cpasswd',
  ]) {
    const res = await rawGet(path);
    assert.notEqual(res.status, 200, path);
    assert.doesNotMatch(res.body, /root:/, path);
  }
});
