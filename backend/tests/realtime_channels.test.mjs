// Realtime over the official supabase-js client: private-channel authorisation, broadcast, presence,
// token changes and reconnection.
import { describe, test, after } from 'node:test';
import assert from 'node:assert/strict';
import { signedInClient, newClient } from './helpers.mjs';
import { join, eventually, delay, secondDevice, uniqueTopic, shortLivedToken, dropAllSockets, closeAll } from './realtime_support.mjs';

const clients = [];
async function account(tag) {
  const a = await signedInClient(tag);
  clients.push(a.client);
  return a;
}
after(async () => closeAll(...clients));

describe('private channel authorisation', () => {
  test('a user may join their own user channel and not someone else’s', async () => {
    const alice = await account('rt-alice');
    const bob = await account('rt-bob');
    const own = alice.client.channel(`user:${alice.user.id}`, { config: { private: true } });
    assert.equal(await join(own), 'SUBSCRIBED');

    const foreign = alice.client.channel(`user:${bob.user.id}`, { config: { private: true } });
    const refused = await join(foreign);
    assert.ok(refused instanceof Error, 'the join is refused');
    assert.match(refused.message, /Unauthorized/);
    await alice.client.removeChannel(foreign);
  });

  test('only the owner may join their presence channel; a signed-out client is refused', async () => {
    const alice = await account('rt-presence-owner');
    const bob = await account('rt-presence-other');
    const topic = `presence:${alice.user.id}`;
    assert.equal(await join(alice.client.channel(topic, { config: { private: true, presence: { key: 'd1' } } })), 'SUBSCRIBED');
    const refused = await join(bob.client.channel(topic, { config: { private: true } }));
    assert.ok(refused instanceof Error);
    const anonymous = newClient();
    clients.push(anonymous);
    assert.ok((await join(anonymous.channel(topic, { config: { private: true } }))) instanceof Error);
  });
});

describe('broadcast', () => {
  test('reaches the other members, not the sender unless it asked for self', async () => {
    const alice = await account('rt-bc-a');
    const bob = await account('rt-bc-b');
    const topic = uniqueTopic('room');
    const got = { alice: [], aliceSelf: [], bob: [] };
    const a = alice.client.channel(topic, { config: { private: true } }).on('broadcast', { event: 'ping' }, (m) => got.alice.push(m));
    const b = bob.client.channel(topic, { config: { private: true } }).on('broadcast', { event: 'ping' }, (m) => got.bob.push(m));
    const aliceDevice2 = await secondDevice(alice);
    clients.push(aliceDevice2);
    const selfChannel = aliceDevice2
      .channel(topic, { config: { private: true, broadcast: { self: true, ack: true } } })
      .on('broadcast', { event: 'ping' }, (m) => got.aliceSelf.push(m));
    assert.equal(await join(a), 'SUBSCRIBED');
    assert.equal(await join(b), 'SUBSCRIBED');
    assert.equal(await join(selfChannel), 'SUBSCRIBED');

    assert.equal(await a.send({ type: 'broadcast', event: 'ping', payload: { n: 1, text: 'héllo 👊🏽' } }), 'ok');
    await eventually(() => got.bob.length === 1 && got.aliceSelf.length === 1, 5000, 'delivery');
    assert.deepEqual(got.bob[0].payload, { n: 1, text: 'héllo 👊🏽' });
    assert.equal(got.bob[0].event, 'ping');

    // With ack the send resolves only once the server has it; self echoes it back to the sender.
    assert.equal(await selfChannel.send({ type: 'broadcast', event: 'ping', payload: { n: 2 } }), 'ok');
    await eventually(() => got.aliceSelf.length === 2 && got.bob.length === 2 && got.alice.length === 1, 5000, `self delivery ${JSON.stringify(got)}`);
    await delay(200);
    assert.deepEqual(got.alice.map((m) => m.payload.n), [2], 'the plain sender never hears itself');
    assert.deepEqual(got.aliceSelf.map((m) => m.payload.n), [1, 2]);
  });

  test('a member without the write rule cannot broadcast', async () => {
    const alice = await account('rt-bc-ro');
    const received = [];
    const listener = alice.client.channel(`user:${alice.user.id}`, { config: { private: true } })
      .on('broadcast', { event: '*' }, (m) => received.push(m));
    const device2 = await secondDevice(alice);
    clients.push(device2);
    const writer = device2.channel(`user:${alice.user.id}`, { config: { private: true, broadcast: { ack: true } } });
    assert.equal(await join(listener), 'SUBSCRIBED');
    assert.equal(await join(writer), 'SUBSCRIBED');
    assert.equal(await writer.send({ type: 'broadcast', event: 'message', payload: { forged: true } }), 'error');
    await delay(300);
    assert.equal(received.length, 0);
  });
});

describe('presence', () => {
  test('two devices of one user merge; a device that disconnects leaves', async () => {
    const alice = await account('rt-pres');
    const topic = `presence:${alice.user.id}`;
    const device1 = alice.client;
    const device2 = await secondDevice(alice);
    const watcher = await secondDevice(alice);
    clients.push(device2, watcher);

    const leaves = [];
    const watch = watcher.channel(topic, { config: { private: true } })
      .on('presence', { event: 'sync' }, () => {})
      .on('presence', { event: 'leave' }, ({ key }) => leaves.push(key));
    assert.equal(await join(watch), 'SUBSCRIBED');

    const syncs1 = [];
    const ch1 = device1.channel(topic, { config: { private: true, presence: { key: 'device-1', enabled: true } } })
      .on('presence', { event: 'sync' }, () => syncs1.push(ch1.presenceState()));
    const ch2 = device2.channel(topic, { config: { private: true, presence: { key: 'device-2', enabled: true } } });
    assert.equal(await join(ch1), 'SUBSCRIBED');
    assert.equal(await join(ch2), 'SUBSCRIBED');
    assert.equal(await ch1.track({ status: 'online', platform: 'desktop', since: 1 }), 'ok');
    assert.equal(await ch2.track({ status: 'away', platform: 'desktop', since: 2 }), 'ok');

    await eventually(() => Object.keys(watch.presenceState()).length === 2, 5000, 'both devices');
    const state = watch.presenceState();
    assert.equal(state['device-1'][0].status, 'online');
    assert.equal(state['device-2'][0].status, 'away');
    // The sender hears its own change too.
    await eventually(() => syncs1.some((s) => s['device-1']?.[0]?.status === 'online'), 5000, 'own diff');

    // Re-tracking replaces the entry instead of adding one.
    await ch2.track({ status: 'online', platform: 'desktop', since: 3 });
    await eventually(() => watch.presenceState()['device-2']?.[0]?.status === 'online', 5000, 'update');
    assert.equal(watch.presenceState()['device-2'].length, 1);

    device2.realtime.disconnect();
    await eventually(() => !('device-2' in watch.presenceState()), 5000, 'the leave');
    assert.ok(leaves.includes('device-2'));
    assert.deepEqual(Object.keys(watch.presenceState()), ['device-1']);

    // A late joiner gets the whole state right after its join.
    const late = await secondDevice(alice);
    clients.push(late);
    const lateChannel = late.channel(topic, { config: { private: true } }).on('presence', { event: 'sync' }, () => {});
    assert.equal(await join(lateChannel), 'SUBSCRIBED');
    await eventually(() => 'device-1' in lateChannel.presenceState(), 5000, 'presence_state');

    await ch1.untrack();
    await eventually(() => Object.keys(watch.presenceState()).length === 0, 5000, 'untrack');
  });

  test('presence on someone else’s topic cannot be tracked even where reading is allowed', async () => {
    // conftest rooms allow both; the user channel allows reading only.
    const alice = await account('rt-pres-ro');
    const ch = alice.client.channel(`user:${alice.user.id}`, { config: { private: true, presence: { key: 'x' } } });
    assert.equal(await join(ch), 'SUBSCRIBED');
    assert.equal(await ch.track({ status: 'online' }), 'error');
  });
});

describe('tokens', () => {
  test('an expired token closes the channel with a system message', async () => {
    const alice = await account('rt-expiry');
    const client = newClient();
    clients.push(client);
    await client.realtime.setAuth(shortLivedToken(alice.user.id, 2));
    const statuses = [];
    const system = [];
    const ch = client.channel(`user:${alice.user.id}`, { config: { private: true } })
      .on('system', {}, (m) => system.push(m));
    ch.subscribe((status) => statuses.push(status));
    await eventually(() => statuses.includes('SUBSCRIBED'), 5000, 'join');
    await eventually(() => statuses.includes('CLOSED'), 6000, 'close on expiry');
    assert.ok(system.some((m) => /expired/i.test(m.message) && m.status === 'error'), JSON.stringify(system));
  });

  test('a new token of another user closes a private channel that user may not read', async () => {
    const alice = await account('rt-switch-a');
    const bob = await account('rt-switch-b');
    const statuses = [];
    const ch = alice.client.channel(`user:${alice.user.id}`, { config: { private: true } });
    ch.subscribe((status) => statuses.push(status));
    await eventually(() => statuses.includes('SUBSCRIBED'), 5000, 'join');
    await alice.client.realtime.setAuth(bob.session.access_token);
    await eventually(() => statuses.includes('CLOSED'), 5000, 'close after re-check');
  });
});

describe('reconnection', () => {
  test('the client rejoins after the server drops its socket, and events flow again', async () => {
    const alice = await account('rt-reconnect');
    const statuses = [];
    const got = [];
    const ch = alice.client.channel(`user:${alice.user.id}`, { config: { private: true } })
      .on('broadcast', { event: 'message' }, (m) => got.push(m.payload));
    ch.subscribe((status) => statuses.push(status));
    await eventually(() => statuses.includes('SUBSCRIBED'), 5000, 'join');
    assert.ok((await dropAllSockets()) >= 1);
    await eventually(() => statuses.filter((s) => s === 'SUBSCRIBED').length >= 2, 15000, 'rejoin');
    const { error } = await alice.client.rpc('conf_realtime_send', { topic: `user:${alice.user.id}`, event: 'message', payload: { after: 'drop' } });
    assert.equal(error, null);
    await eventually(() => got.length === 1, 5000, 'event after rejoin');
    assert.equal(got[0].after, 'drop');
  });
});
