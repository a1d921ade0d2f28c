-- The `realtime` schema of a hosted project: the messages table whose row rules authorise private
-- channels, realtime.topic() for those rules, and realtime.send() for events raised inside the
-- database. Locally the messages table doubles as the outbox the server drains after each commit.
create schema if not exists realtime;
grant usage on schema realtime to anon, authenticated, service_role, authenticator;

create table realtime.messages (
  id bigint generated always as identity primary key,
  topic text not null,
  extension text not null check (extension in ('broadcast', 'presence')),
  event text,
  payload jsonb,
  private boolean not null default true,
  inserted_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
alter table realtime.messages enable row level security;
-- As hosted: the API roles may try to read and write here; the row rules below (in backend/schema)
-- decide who actually may, per topic and extension.
grant select, insert on realtime.messages to authenticated, anon;

-- The topic whose rights are being checked; the server sets it for the length of one check.
create function realtime.topic() returns text
language sql stable
as $$ select nullif(current_setting('realtime.topic', true), '') $$;
grant execute on function realtime.topic() to anon, authenticated, service_role, authenticator;

-- Raise an event for every member of `topic`. Runs inside the caller's transaction: the row and the
-- wake-up notification only become visible when that transaction commits, and vanish on rollback.
-- Only procedures owned by the database owner (security definer) may call it.
create function realtime.send(payload jsonb, event text, topic text, private boolean default true) returns void
language plpgsql security definer set search_path = ''
as $$
begin
  insert into realtime.messages (topic, extension, event, payload, private)
  values (send.topic, 'broadcast', send.event, coalesce(send.payload, '{}'::jsonb), coalesce(send.private, true));
  perform pg_notify('realtime_outbox', '');
end
$$;
revoke all on function realtime.send(jsonb, text, text, boolean) from public;

-- For the server's authorisation check: a probe row per extension on the topic, so the select rules
-- have rows to judge. The check runs in a transaction that is always rolled back.
create function realtime.authorization_probe(probe_topic text) returns setof bigint
language sql security definer set search_path = ''
as $$
  insert into realtime.messages (topic, extension, event, payload, private)
  values (probe_topic, 'broadcast', 'authorization_probe', '{}', true),
         (probe_topic, 'presence', 'authorization_probe', '{}', true)
  returning id
$$;
revoke all on function realtime.authorization_probe(text) from public;
grant execute on function realtime.authorization_probe(text) to authenticator;

-- For the server: take the committed events in the order they were raised, removing them, so each
-- is delivered once even when two wake-ups overlap.
create function realtime.take_outbox(max_rows int default 500)
returns table (id bigint, topic text, event text, payload jsonb, private boolean)
language sql security definer set search_path = ''
as $$
  delete from realtime.messages m
  where m.id in (select o.id from realtime.messages o order by o.id limit max_rows for update skip locked)
  returning m.id, m.topic, m.event, m.payload, m.private
$$;
revoke all on function realtime.take_outbox(int) from public;
grant execute on function realtime.take_outbox(int) to authenticator;
