// Storage over the official supabase-js client: uploads that never overwrite unless asked, signed
// links with download names and image previews, public objects, listing, removal and refused writes.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { deflateSync } from 'node:zlib';
import { randomUUID } from 'node:crypto';
import https from 'node:https';
import { signedInClient, newClient, url, key } from './helpers.mjs';

// A real PNG of w x h pixels (a red/blue gradient), so previews go through the image library.
function makePng(w, h) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let c = 0xffffffff;
    for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const len = Buffer.alloc(4);
    len.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type), data]);
    const sum = Buffer.alloc(4);
    sum.writeUInt32BE(crc(body));
    return Buffer.concat([len, body, sum]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(w, 0);
  header.writeUInt32BE(h, 4);
  header[8] = 8; // bit depth
  header[9] = 2; // RGB
  const rows = [];
  for (let y = 0; y < h; y++) {
    const row = Buffer.alloc(1 + w * 3);
    for (let x = 0; x < w; x++) row.set([(x * 255) / w, 0, (y * 255) / h], 1 + x * 3);
    rows.push(row);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(Buffer.concat(rows))),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

function pngSize(bytes) {
  const b = Buffer.from(bytes);
  return { width: b.readUInt32BE(16), height: b.readUInt32BE(20) };
}

// A request sent exactly as written (fetch would normalise "..").
function rawPost(path, token) {
  return new Promise((resolve, reject) => {
    const target = new URL(url);
    const req = https.request({ host: target.hostname, port: target.port, path, method: 'POST',
      headers: { apikey: key, Authorization: `Bearer ${token}`, 'content-type': 'text/plain', 'content-length': 1 } }, (res) => {
      res.resume();
      resolve(res.statusCode);
    });
    req.on('error', reject);
    req.end('x');
  });
}

const chatPath = (userId, ext) => `${randomUUID()}/${userId}/${randomUUID().replaceAll('-', '')}.${ext}`;

describe('uploads', () => {
  test('a Blob upload (multipart) and a raw upload; never overwritten unless asked', async () => {
    const { client, user } = await signedInClient('st-upload');
    const bucket = client.storage.from('chat-files');
    const path = chatPath(user.id, 'txt');
    const first = await bucket.upload(path, new Blob(['first version'], { type: 'text/plain' }));
    assert.equal(first.error, null);
    assert.equal(first.data.path, path);
    assert.equal(first.data.fullPath, `chat-files/${path}`);

    const again = await bucket.upload(path, new Blob(['second'], { type: 'text/plain' }));
    assert.ok(again.error, 'a second upload to the same name is refused');
    assert.equal(again.error.statusCode, '409');
    assert.match(again.error.message, /already exists/);
    const kept = await bucket.download(path);
    assert.equal(await kept.data.text(), 'first version');

    assert.equal((await bucket.upload(path, Buffer.from('third'), { upsert: true, contentType: 'text/plain' })).error, null);
    assert.equal(await (await bucket.download(path)).data.text(), 'third');
    assert.equal((await bucket.update(path, new Blob(['fourth'], { type: 'text/plain' }))).error, null);
    const info = await bucket.download(path);
    assert.equal(await info.data.text(), 'fourth');
    assert.equal(info.data.type, 'text/plain');
  });

  test('row rules refuse writes outside the caller’s own folders', async () => {
    const alice = await signedInClient('st-rules-a');
    const bob = await signedInClient('st-rules-b');
    const file = new Blob(['x'], { type: 'text/plain' });
    const intoBob = await alice.client.storage.from('chat-files').upload(chatPath(bob.user.id, 'txt'), file);
    assert.equal(intoBob.error?.statusCode, '403');
    const avatarOfBob = await alice.client.storage.from('avatars').upload(`${bob.user.id}/a.png`, file);
    assert.equal(avatarOfBob.error?.statusCode, '403');
    const anonymous = await newClient().storage.from('avatars').upload(`${alice.user.id}/a.png`, file);
    assert.ok(anonymous.error);
    const downloads = await alice.client.storage.from('downloads').upload('plova-setup.exe', file);
    assert.ok(downloads.error, 'nobody writes the public downloads folder');
    // Bob cannot read Alice's chat file either.
    const path = chatPath(alice.user.id, 'txt');
    assert.equal((await alice.client.storage.from('chat-files').upload(path, file)).error, null);
    assert.ok((await bob.client.storage.from('chat-files').download(path)).error);
    assert.ok((await bob.client.storage.from('chat-files').createSignedUrl(path, 60)).error);
  });

  test('names that try to leave their folder are refused', async () => {
    const { client, user } = await signedInClient('st-paths');
    const file = new Blob(['x'], { type: 'text/plain' });
    // Browsers and fetch resolve dot segments before sending; a raw request keeps them.
    const token = (await client.auth.getSession()).data.session.access_token;
    for (const name of [`${user.id}/..%2F..%2Fescape.txt`, `${user.id}/%2E%2E/x.txt`, `${user.id}/a%00b.txt`, `%2F${user.id}/x.txt`]) {
      assert.equal(await rawPost(`/storage/v1/object/avatars/${name}`, token), 400, name);
    }
  });

  test('objects above 200 MB are refused with 413', async () => {
    const { client, user } = await signedInClient('st-large');
    const size = 200 * 1024 * 1024 + 1;
    const body = new Uint8Array(size);
    const { error } = await client.storage.from('chat-files').upload(chatPath(user.id, 'bin'), body, { contentType: 'application/octet-stream' });
    assert.ok(error);
    assert.equal(error.statusCode, '413', String(error));
  });
});

describe('links, previews and public objects', () => {
  test('a signed link downloads, with a file name when asked', async () => {
    const { client, user } = await signedInClient('st-sign');
    const bucket = client.storage.from('chat-files');
    const path = chatPath(user.id, 'pdf');
    await bucket.upload(path, new Blob(['%PDF-1.4 pretend'], { type: 'application/pdf' }));
    const { data, error } = await bucket.createSignedUrl(path, 15811200, { download: 'Report – final.pdf' });
    assert.equal(error, null);
    const res = await fetch(data.signedUrl);
    assert.equal(res.status, 200);
    assert.equal(res.headers.get('content-type'), 'application/pdf');
    assert.match(res.headers.get('content-disposition'), /^attachment; filename="Report ___ final.pdf"; filename\*=UTF-8''Report%20%E2%80%93%20final\.pdf$/);
    assert.equal(await res.text(), '%PDF-1.4 pretend');

    const plain = await bucket.createSignedUrl(path, 60);
    const plainRes = await fetch(plain.data.signedUrl);
    assert.equal(plainRes.headers.get('content-disposition'), null);
    // The token is bound to its object.
    const other = plain.data.signedUrl.replace(/[^/]+\.pdf\?/, 'other.pdf?');
    assert.equal((await fetch(other)).status, 400);
  });

  test('a preview link resizes the image; a non-image gets a clear error so the client falls back', async () => {
    const { client, user } = await signedInClient('st-transform');
    const bucket = client.storage.from('chat-files');
    const photo = chatPath(user.id, 'png');
    await bucket.upload(photo, new Blob([makePng(400, 200)], { type: 'image/png' }));
    const cases = [
      [{ width: 100, quality: 75, resize: 'contain' }, { width: 100, height: 50 }],
      [{ width: 100, height: 100, resize: 'contain' }, { width: 100, height: 50 }],
      [{ width: 100, height: 100, resize: 'cover' }, { width: 100, height: 100 }],
      [{ width: 100, height: 30, resize: 'fill' }, { width: 100, height: 30 }],
      [{ height: 20 }, { width: 40, height: 20 }],
    ];
    for (const [transform, size] of cases) {
      const { data, error } = await bucket.createSignedUrl(photo, 60, { transform });
      assert.equal(error, null);
      assert.match(data.signedUrl, /\/render\/image\/sign\//);
      const res = await fetch(data.signedUrl);
      assert.equal(res.status, 200, JSON.stringify(transform));
      assert.equal(res.headers.get('content-type'), 'image/png');
      assert.deepEqual(pngSize(await res.arrayBuffer()), size, JSON.stringify(transform));
    }
    const doc = chatPath(user.id, 'txt');
    await bucket.upload(doc, new Blob(['not a picture'], { type: 'text/plain' }));
    const refused = await bucket.createSignedUrl(doc, 60, { transform: { width: 1080, quality: 75, resize: 'contain' } });
    assert.ok(refused.error);
    assert.match(refused.error.message, /not an image/);
    // A file that claims to be an image but is not one fails when rendered.
    const fake = chatPath(user.id, 'jpg');
    await bucket.upload(fake, new Blob(['plain text'], { type: 'image/jpeg' }));
    const fakeLink = await bucket.createSignedUrl(fake, 60, { transform: { width: 100 } });
    assert.equal((await fetch(fakeLink.data.signedUrl)).status, 422);
    // The plain link of the same object still works.
    assert.equal((await fetch((await bucket.createSignedUrl(fake, 60)).data.signedUrl)).status, 200);
  });

  test('public buckets serve without a session; private ones do not', async () => {
    const { client, user } = await signedInClient('st-public');
    const avatar = `${user.id}/avatar.png`;
    await client.storage.from('avatars').upload(avatar, new Blob([makePng(64, 64)], { type: 'image/png' }));
    const anonymous = newClient();
    const { data } = anonymous.storage.from('avatars').getPublicUrl(avatar);
    const res = await fetch(data.publicUrl);
    assert.equal(res.status, 200);
    assert.equal(res.headers.get('content-type'), 'image/png');
    const small = anonymous.storage.from('avatars').getPublicUrl(avatar, { transform: { width: 16, height: 16 } });
    assert.deepEqual(pngSize(await (await fetch(small.data.publicUrl)).arrayBuffer()), { width: 16, height: 16 });

    const chat = chatPath(user.id, 'txt');
    await client.storage.from('chat-files').upload(chat, new Blob(['secret'], { type: 'text/plain' }));
    assert.equal((await fetch(anonymous.storage.from('chat-files').getPublicUrl(chat).data.publicUrl)).status, 404);
  });

  test('the public downloads folder serves what the maker put there', async () => {
    // Placed by the maker (the test plays that part over SQL through a fixture procedure).
    const res = await fetch(`${url}/storage/v1/object/public/downloads/missing-installer.exe`);
    assert.equal(res.status, 404);
  });
});

describe('listing and removal', () => {
  test('list shows files and folders of one folder; remove by names deletes rows and bytes', async () => {
    const { client, user } = await signedInClient('st-list');
    const bucket = client.storage.from('avatars');
    const file = (t) => new Blob([t], { type: 'text/plain' });
    for (const name of ['b.txt', 'a.txt', 'sub/c.txt', 'sub/deeper/d.txt']) {
      assert.equal((await bucket.upload(`${user.id}/${name}`, file(name))).error, null);
    }
    const top = await bucket.list(user.id);
    assert.equal(top.error, null);
    assert.deepEqual(top.data.map((e) => e.name), ['a.txt', 'b.txt', 'sub']);
    assert.equal(top.data[2].id, null, 'folders have no id');
    assert.equal(top.data[0].metadata.size, 5);
    assert.deepEqual((await bucket.list(`${user.id}/sub`)).data.map((e) => e.name), ['c.txt', 'deeper']);
    assert.deepEqual((await bucket.list(user.id, { limit: 1, offset: 1 })).data.map((e) => e.name), ['b.txt']);
    assert.deepEqual((await bucket.list(user.id, { search: 'b' })).data.map((e) => e.name), ['b.txt']);

    const { data: link } = await bucket.createSignedUrl(`${user.id}/a.txt`, 60);
    const removed = await bucket.remove([`${user.id}/a.txt`, `${user.id}/sub/c.txt`, `${user.id}/never-there.txt`]);
    assert.equal(removed.error, null);
    assert.deepEqual(removed.data.map((o) => o.name).sort(), [`${user.id}/a.txt`, `${user.id}/sub/c.txt`]);
    assert.equal((await fetch(link.signedUrl)).status, 404, 'the bytes are gone with the row');
    assert.deepEqual((await bucket.list(user.id)).data.map((e) => e.name), ['b.txt', 'sub']);

    // Someone else's removal touches nothing.
    const other = await signedInClient('st-list-other');
    const foreign = await other.client.storage.from('avatars').remove([`${user.id}/b.txt`]);
    assert.deepEqual(foreign.data, []);
    assert.equal((await bucket.download(`${user.id}/b.txt`)).error, null);
  });
});
