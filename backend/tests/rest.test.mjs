import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { newClient, signedInClient, url, key } from './helpers.mjs';

let alice; // signed-in client that owns the posts
let bob; // another signed-in user
const tag = `t${Date.now()}`;
let ann;
let ben;

before(async () => {
  alice = await signedInClient('rest-alice', 'Alice');
  bob = await signedInClient('rest-bob', 'Bob');
  const { data: authors, error } = await alice.client
    .from('conf_authors')
    .insert([{ name: `${tag}-ann` }, { name: `${tag}-ben` }])
    .select('id, name');
  assert.equal(error, null);
  [ann, ben] = authors;
  const posts = [
    { title: `${tag} first`, score: 5, tags: ['a', 'b'], meta: { kind: 'note' }, author_id: ann.id, editor_id: ben.id },
    { title: `${tag} second`, score: 9, tags: ['b'], meta: { kind: 'photo' }, author_id: ann.id, editor_id: null },
    { title: `${tag} third, with "quotes"; and semicolons`, score: 1, tags: [], meta: {}, author_id: ben.id, editor_id: ann.id },
  ];
  const inserted = await alice.client.from('conf_posts').insert(posts);
  assert.equal(inserted.error, null);
  assert.equal(inserted.status, 201);
});

test('select with filters, order, limit and an alias:fk embed', async () => {
  const { data, error } = await alice.client
    .from('conf_posts')
    .select('id, title, score, writer:conf_authors!author_id(name), editor:editor_id(name)')
    .like('title', `${tag}%`)
    .gte('score', 2)
    .order('score', { ascending: false })
    .limit(5);
  assert.equal(error, null);
  assert.deepEqual(
    data.map((p) => [p.title, p.score, p.writer.name, p.editor?.name ?? null]),
    [
      [`${tag} second`, 9, `${tag}-ann`, null],
      [`${tag} first`, 5, `${tag}-ann`, `${tag}-ben`],
    ],
  );
});

test('one-to-many embed, embedded filters and inner join', async () => {
  const { data, error } = await alice.client
    .from('conf_authors')
    .select('name, posts:conf_posts!author_id(title, score)')
    .in('name', [`${tag}-ann`, `${tag}-ben`])
    .order('name')
    .order('score', { referencedTable: 'posts', ascending: true });
  assert.equal(error, null);
  assert.deepEqual(data.map((a) => [a.name, a.posts.map((p) => p.score)]), [
    [`${tag}-ann`, [5, 9]],
    [`${tag}-ben`, [1]],
  ]);
  const inner = await alice.client
    .from('conf_authors')
    .select('name, conf_posts!author_id!inner(score)')
    .like('name', `${tag}%`)
    .gt('conf_posts.score', 6);
  assert.equal(inner.error, null);
  assert.deepEqual(inner.data, [{ name: `${tag}-ann`, conf_posts: [{ score: 9 }] }]);

  const ambiguous = await alice.client.from('conf_authors').select('name, conf_posts(title)').limit(1);
  assert.equal(ambiguous.error.code, 'PGRST201');
  assert.equal(ambiguous.status, 300);
});

test('filter operators: neq, lt, lte, ilike, is, in, cs, cd, or, not', async () => {
  const q = () => alice.client.from('conf_posts').select('score').like('title', `${tag}%`).order('score');
  const cases = [
    [q().neq('score', 5), [1, 9]],
    [q().lt('score', 5), [1]],
    [q().lte('score', 5), [1, 5]],
    [q().ilike('title', `%SECOND`), [9]],
    [q().is('editor_id', null), [9]],
    [q().not('editor_id', 'is', null), [1, 5]],
    [q().in('score', [1, 9, 77]), [1, 9]],
    [q().contains('tags', ['b']), [5, 9]],
    [q().containedBy('tags', ['a', 'b']), [1, 5, 9]],
    [q().contains('meta', { kind: 'photo' }), [9]],
    [q().or('score.eq.1,and(score.gt.6,score.lt.10)'), [1, 9]],
    [q().not('score', 'in', '(1,5)'), [9]],
    [q().eq('title', `${tag} third, with "quotes"; and semicolons`), [1]],
    [q().in('title', [`${tag} first`, 'x,(y)']), [5]],
  ];
  for (const [query, expected] of cases) {
    const { data, error } = await query;
    assert.equal(error, null, JSON.stringify(error));
    assert.deepEqual(data.map((r) => r.score), expected, query.url.search);
  }
});

test('range, count and single-object answers', async () => {
  const page = await alice.client
    .from('conf_posts')
    .select('score', { count: 'exact' })
    .like('title', `${tag}%`)
    .order('score')
    .range(1, 2);
  assert.equal(page.error, null);
  assert.deepEqual(page.data, [{ score: 5 }, { score: 9 }]);
  assert.equal(page.count, 3);

  const head = await alice.client.from('conf_posts').select('*', { count: 'exact', head: true }).like('title', `${tag}%`);
  assert.equal(head.count, 3);

  const one = await alice.client.from('conf_posts').select('score').eq('score', 9).like('title', `${tag}%`).single();
  assert.deepEqual(one.data, { score: 9 });
  const many = await alice.client.from('conf_posts').select('score').like('title', `${tag}%`).single();
  assert.equal(many.status, 406);
  assert.equal(many.error.code, 'PGRST116');
  const none = await alice.client.from('conf_posts').select('score').eq('score', -1).maybeSingle();
  assert.equal(none.error, null);
  assert.equal(none.data, null);
});

test('insert, upsert on a named key, update and delete', async () => {
  const a = `${tag}-x`;
  const inserted = await alice.client.from('conf_pairs').insert({ a, b: 'one', note: 'first' }).select().single();
  assert.equal(inserted.error, null);
  assert.deepEqual(inserted.data, { a, b: 'one', note: 'first' });

  const dup = await alice.client.from('conf_pairs').insert({ a, b: 'one' });
  assert.equal(dup.status, 409);
  assert.equal(dup.error.code, '23505');

  const merged = await alice.client
    .from('conf_pairs')
    .upsert([{ a, b: 'one', note: 'merged' }, { a, b: 'two', note: 'new' }], { onConflict: 'a,b' })
    .select('b, note')
    .order('b');
  assert.equal(merged.error, null);
  assert.deepEqual(merged.data, [{ b: 'one', note: 'merged' }, { b: 'two', note: 'new' }]);

  const ignored = await alice.client
    .from('conf_pairs')
    .upsert({ a, b: 'one', note: 'ignored' }, { onConflict: 'a,b', ignoreDuplicates: true })
    .select();
  assert.equal(ignored.error, null);
  assert.deepEqual(ignored.data, []);

  const updated = await alice.client.from('conf_pairs').update({ note: 'changed' }).eq('a', a).select('b, note').order('b');
  assert.deepEqual(updated.data, [{ b: 'one', note: 'changed' }, { b: 'two', note: 'changed' }]);
  const minimal = await alice.client.from('conf_pairs').update({ note: 'quiet' }).eq('a', a).eq('b', 'two');
  assert.equal(minimal.status, 204);
  assert.equal(minimal.data, null);

  const removed = await alice.client.from('conf_pairs').delete({ count: 'exact' }).eq('a', a).eq('b', 'one');
  assert.equal(removed.error, null);
  assert.equal(removed.count, 1);
  const rest = await alice.client.from('conf_pairs').select('b, note').eq('a', a);
  assert.deepEqual(rest.data, [{ b: 'two', note: 'quiet' }]);
});

test('preferences: upsert on (user_id, key), each user sees only their own rows', async () => {
  const write = (who, value) =>
    who.client
      .from('user_preferences')
      .upsert({ user_id: who.user.id, key: 'presence.choice', value, updated_at: new Date().toISOString() }, { onConflict: 'user_id,key' });
  assert.equal((await write(alice, 'away')).error, null);
  assert.equal((await write(alice, 'chilling')).error, null);
  assert.equal((await write(bob, 'funning')).error, null);
  const mine = await alice.client.from('user_preferences').select('user_id, key, value');
  assert.deepEqual(mine.data, [{ user_id: alice.user.id, key: 'presence.choice', value: 'chilling' }]);
  const first = await alice.client.from('user_preferences').select('value').eq('key', 'presence.choice').limit(1).maybeSingle();
  assert.equal(first.data.value, 'chilling');

  // Writing a row for someone else breaks the row rule.
  const forged = await alice.client.from('user_preferences').insert({ user_id: bob.user.id, key: 'notify.sound', value: 'off' });
  assert.equal(forged.status, 403);
  assert.equal(forged.error.code, '42501');
  // Anonymous callers get 401 for the same kind of failure.
  const anon = await newClient().from('user_preferences').insert({ user_id: bob.user.id, key: 'k', value: 'v' });
  assert.equal(anon.status, 401);
  assert.equal(anon.error.code, '42501');
});

test('profiles: own row only, protected columns, username uniqueness', async () => {
  const others = await alice.client.from('profiles').select('id').eq('id', bob.user.id);
  assert.deepEqual(others.data, []);
  const name = `u${Date.now() % 1e9}`;
  const set = await alice.client.from('profiles').update({ username: name }).eq('id', alice.user.id).select('username').single();
  assert.equal(set.error, null);
  assert.equal(set.data.username, name);
  const taken = await bob.client.from('profiles').update({ username: name }).eq('id', bob.user.id);
  assert.equal(taken.status, 409);
  assert.equal(taken.error.code, '23505');
  const admin = await alice.client.from('profiles').update({ is_admin: true }).eq('id', alice.user.id);
  assert.equal(admin.error.code, '42501');
  const unknownColumn = await alice.client.from('profiles').select('id, now_playing, not_a_column').eq('id', alice.user.id);
  assert.equal(unknownColumn.status, 400);
  assert.equal(unknownColumn.error.code, '42703');

  const free = await bob.client.rpc('username_available', { candidate: name });
  assert.equal(free.data, false);
  const mineToo = await alice.client.rpc('username_available', { candidate: name });
  assert.equal(mineToo.data, true);
  const fresh = await bob.client.rpc('username_available', { candidate: `${name}z` });
  assert.equal(fresh.data, true);
  const bad = await bob.client.rpc('username_available', { candidate: 'No Spaces!' });
  assert.equal(bad.data, false);

  const touched = await alice.client.rpc('touch_last_seen');
  assert.equal(touched.error, null);
  const seen = await alice.client.from('profiles').select('last_seen_at').single();
  assert.ok(Date.now() - Date.parse(seen.data.last_seen_at) < 60_000);
  const anonTouch = await newClient().rpc('touch_last_seen');
  assert.equal(anonTouch.status, 401);
});

test('rpc with named arguments over POST and GET, every result shape', async () => {
  assert.deepEqual((await alice.client.rpc('conf_add', { a: 2, b: 3 })).data, 5);
  assert.deepEqual((await alice.client.rpc('conf_add', { a: 2 })).data, 12, 'default argument');
  assert.deepEqual((await alice.client.rpc('conf_add', { a: 4, b: 1 }, { get: true })).data, 5);
  assert.equal((await alice.client.rpc('conf_whoami')).data, alice.user.id);
  assert.deepEqual((await alice.client.rpc('conf_numbers', { n: 3 })).data, [1, 2, 3]);
  const echoed = await alice.client.rpc('conf_echo', { payload: { x: [1, 'two'] }, ids: [3, 4] });
  assert.deepEqual(echoed.data, { payload: { x: [1, 'two'] }, ids: [3, 4] });
  const rows = await alice.client.rpc('conf_posts_by', { author: `${tag}-ann` });
  assert.deepEqual(rows.data.map((p) => p.score), [5, 9]);
  const single = await alice.client.rpc('conf_posts_by', { author: `${tag}-ben` }).single();
  assert.equal(single.data.score, 1);
});

test('error codes and statuses', async () => {
  const raised = await alice.client.rpc('conf_fail', { message: 'That friend request is already pending.' });
  assert.equal(raised.status, 400);
  assert.equal(raised.error.code, 'P0001');
  assert.equal(raised.error.message, 'That friend request is already pending.');

  const noFunction = await alice.client.rpc('no_such_procedure', { x: 1 });
  assert.equal(noFunction.status, 404);
  assert.equal(noFunction.error.code, 'PGRST202');
  const wrongArgs = await alice.client.rpc('conf_add', { a: 1, c: 2 });
  assert.equal(wrongArgs.error.code, 'PGRST202');

  const noTable = await alice.client.from('no_such_table').select('*');
  assert.equal(noTable.status, 404);
  assert.equal(noTable.error.code, 'PGRST205');

  const otherOwner = await bob.client.from('conf_posts').update({ score: 100 }).like('title', `${tag}%`).select();
  assert.equal(otherOwner.error, null);
  assert.deepEqual(otherOwner.data, [], 'row rules hide rows the caller may not change');

  const anonRead = await newClient().from('conf_posts').select('id');
  assert.equal(anonRead.status, 401);
  assert.equal(anonRead.error.code, '42501');

  const badFilter = await alice.client.from('conf_posts').select('id').filter('score', 'nonsense', 1);
  assert.equal(badFilter.status, 400);
  assert.equal(badFilter.error.code, 'PGRST100');

  const badToken = await fetch(`${url}/rest/v1/conf_posts`, { headers: { apikey: key, Authorization: 'Bearer not.a.jwt' } });
  assert.equal(badToken.status, 401);
});

test('hostile names and values are refused or bound, never run', async () => {
  const attempts = [
    alice.client.from('conf_posts').select('id; drop table conf_posts'),
    alice.client.from('conf_posts').select('id').eq('score"; drop table conf_posts; --', 1),
    alice.client.from('conf_posts').select('id').order('score; drop table conf_posts'),
    alice.client.from('conf_posts; drop table conf_posts').select('*'),
    alice.client.rpc('conf_add; drop table conf_posts', { a: 1 }),
  ];
  for (const attempt of attempts) {
    const { error } = await attempt;
    assert.ok(error, 'refused');
  }
  const bound = await alice.client.from('conf_posts').select('id').eq('title', "'); drop table conf_posts; --");
  assert.equal(bound.error, null);
  assert.deepEqual(bound.data, []);
  const huge = await alice.client.from('conf_posts').select('id').eq('title', 'x'.repeat(20000));
  assert.equal(huge.error, null);
  const still = await alice.client.from('conf_posts').select('id', { count: 'exact', head: true }).like('title', `${tag}%`);
  assert.equal(still.count, 3);
});
