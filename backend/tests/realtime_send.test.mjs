// Events raised inside the database with realtime.send() reach the topic's members once, in order,
// only after the transaction commits, and never after a rollback.
import { describe, test, after } from 'node:test';
import assert from 'node:assert/strict';
import { signedInClient } from './helpers.mjs';
import { join, eventually, delay, closeAll } from './realtime_support.mjs';

const clients = [];
after(async () => closeAll(...clients));

async function listeningUser(tag) {
  const account = await signedInClient(tag);
  clients.push(account.client);
  const got = [];
  const channel = account.client
    .channel(`user:${account.user.id}`, { config: { private: true } })
    .on('broadcast', { event: '*' }, (m) => got.push({ at: Date.now(), event: m.event, payload: m.payload }));
  assert.equal(await join(channel), 'SUBSCRIBED');
  return { ...account, got, topic: `user:${account.user.id}` };
}

describe('realtime.send from SQL', () => {
  test('arrives after commit, once, in the order raised', async () => {
    const alice = await listeningUser('rt-send');
    const started = Date.now();
    const pending = alice.client.rpc('conf_realtime_send', {
      topic: alice.topic, event: 'message', payload: { body: 'hi' }, count: 3, hold_ms: 800,
    });
    await delay(500);
    assert.equal(alice.got.length, 0, 'nothing is delivered while the transaction is open');
    const { error } = await pending;
    assert.equal(error, null);
    await eventually(() => alice.got.length === 3, 5000, 'three events');
    assert.ok(alice.got[0].at - started >= 800, 'delivered only after the commit');
    assert.deepEqual(alice.got.map((e) => e.payload.n), [1, 2, 3]);
    assert.deepEqual(alice.got.map((e) => e.event), ['message', 'message', 'message']);
    assert.equal(alice.got[0].payload.body, 'hi');
    await delay(1500);
    assert.equal(alice.got.length, 3, 'each event arrives exactly once');
  });

  test('a rolled-back transaction delivers nothing', async () => {
    const alice = await listeningUser('rt-rollback');
    const { error } = await alice.client.rpc('conf_realtime_send', {
      topic: alice.topic, event: 'message', payload: {}, fail: true,
    });
    assert.ok(error, 'the procedure failed');
    // A later, committed event shows the pipe works and the failed one never came.
    await alice.client.rpc('conf_realtime_send', { topic: alice.topic, event: 'receipt', payload: {} });
    await eventually(() => alice.got.length >= 1, 5000, 'the committed event');
    await delay(300);
    assert.deepEqual(alice.got.map((e) => e.event), ['receipt']);
  });

  test('only members of the topic hear it', async () => {
    const alice = await listeningUser('rt-target-a');
    const bob = await listeningUser('rt-target-b');
    await alice.client.rpc('conf_realtime_send', { topic: bob.topic, event: 'friends_changed', payload: { reason: 'request' } });
    await eventually(() => bob.got.length === 1, 5000, 'bob’s event');
    await delay(300);
    assert.equal(alice.got.length, 0);
    assert.equal(bob.got[0].payload.reason, 'request');
  });

  test('a plain SQL caller cannot raise events itself', async () => {
    const alice = await listeningUser('rt-direct');
    const { error } = await alice.client.schema('realtime').rpc('send', { payload: {}, event: 'x', topic: alice.topic });
    assert.ok(error);
  });
});
