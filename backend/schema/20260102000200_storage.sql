-- Storage buckets and who may read and write where. Paths put the owner's user id in a fixed folder:
--   avatars      <uid>/<file>                           public bucket, owner writes
--   chat-files   <conversationId>/<senderUid>/<file>    private
--   story-media  <uid>/...                              private, owner only for now
--   proofs       <uid>/...                              private, owner only for now
--   downloads    <file>                                 public; written by the maker only (no rule for users)
insert into storage.buckets (id, name, public, file_size_limit) values
  ('chat-files', 'chat-files', false, 209715200),
  ('avatars', 'avatars', true, 209715200),
  ('story-media', 'story-media', false, 209715200),
  ('proofs', 'proofs', false, 209715200),
  ('downloads', 'downloads', true, null)
on conflict (id) do nothing;

-- Avatars: anyone may read (the bucket is public); each user writes only their own folder.
create policy "avatars: readable by everyone" on storage.objects
  for select using (bucket_id = 'avatars');
create policy "avatars: owners upload" on storage.objects
  for insert to authenticated
  with check (bucket_id = 'avatars' and (storage.foldername(name))[1] = auth.uid()::text);
create policy "avatars: owners replace" on storage.objects
  for update to authenticated
  using (bucket_id = 'avatars' and (storage.foldername(name))[1] = auth.uid()::text);
create policy "avatars: owners remove" on storage.objects
  for delete to authenticated
  using (bucket_id = 'avatars' and (storage.foldername(name))[1] = auth.uid()::text);

-- Chat files. Until the conversations tables exist, a sender reads and writes only their own
-- sender folder (<anything>/<uid>/...), so nobody can place or read files in someone else's name.
-- When conversations arrive, replace this one policy with a membership check on the first folder:
--   create policy "chat-files: members use their conversations" on storage.objects for all to authenticated
--     using (bucket_id = 'chat-files' and exists (select 1 from public.zeph_conversation_members m
--            where m.conversation_id::text = (storage.foldername(name))[1] and m.user_id = auth.uid()))
--     with check (bucket_id = 'chat-files' and (storage.foldername(name))[2] = auth.uid()::text
--            and exists (the same membership check));
create policy "chat-files: senders use their own folder" on storage.objects
  for all to authenticated
  using (bucket_id = 'chat-files' and (storage.foldername(name))[2] = auth.uid()::text)
  with check (bucket_id = 'chat-files' and (storage.foldername(name))[2] = auth.uid()::text);

-- Story media and proofs: the owner's own folder until their feature work widens them.
create policy "story-media and proofs: owners use their own folder" on storage.objects
  for all to authenticated
  using (bucket_id in ('story-media', 'proofs') and (storage.foldername(name))[1] = auth.uid()::text)
  with check (bucket_id in ('story-media', 'proofs') and (storage.foldername(name))[1] = auth.uid()::text);

-- Downloads: public reads (update manifest, installers).
create policy "downloads: readable by everyone" on storage.objects
  for select using (bucket_id = 'downloads');
