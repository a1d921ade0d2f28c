-- Who may join which private channel. The realtime service evaluates these rules as the joining
-- user, with realtime.topic() returning the channel's topic:
--   select on realtime.messages  -> may join and receive (per extension: 'broadcast', 'presence')
--   insert into realtime.messages -> may send broadcasts ('broadcast') or track presence ('presence')
--
-- Adding a channel kind is one more policy. Examples for the work that brings their tables:
--   friends' presence (read only):
--     create policy "realtime: friends read presence" on realtime.messages for select to authenticated
--       using (extension = 'presence' and realtime.topic() like 'presence:%'
--              and public.are_friends(auth.uid(), substring(realtime.topic() from 10)::uuid));
--   conversation typing (members read and send broadcasts):
--     create policy "realtime: members use conversation channels" on realtime.messages
--       for all to authenticated
--       using (extension = 'broadcast' and realtime.topic() like 'conv:%'
--              and exists (select 1 from public.zeph_conversation_members m
--                          where m.conversation_id::text = substring(realtime.topic() from 6)
--                            and m.user_id = auth.uid()))
--       with check (the same condition);

-- The user's own event channel: only they may listen; only the backend (realtime.send) writes.
create policy "realtime: own user channel is readable" on realtime.messages
  for select to authenticated
  using (extension = 'broadcast' and realtime.topic() = 'user:' || auth.uid()::text);

-- The user's own presence channel: only they read it and track their devices on it.
create policy "realtime: own presence channel is readable" on realtime.messages
  for select to authenticated
  using (extension = 'presence' and realtime.topic() = 'presence:' || auth.uid()::text);

create policy "realtime: own presence channel is trackable" on realtime.messages
  for insert to authenticated
  with check (extension = 'presence' and realtime.topic() = 'presence:' || auth.uid()::text);
