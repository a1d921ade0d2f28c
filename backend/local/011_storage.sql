-- The `storage` schema of a hosted project: buckets, the objects catalog whose row rules decide who
-- may read and write where, and the helper functions those rules use. The bytes themselves live in
-- the server's storage folder, named by object id.
create schema if not exists storage;
grant usage on schema storage to anon, authenticated, service_role, authenticator;

create table storage.buckets (
  id text primary key,
  name text not null unique,
  owner uuid,
  public boolean not null default false,
  file_size_limit bigint,
  allowed_mime_types text[],
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
alter table storage.buckets enable row level security;
create policy "buckets are visible to everyone" on storage.buckets for select using (true);
grant select on storage.buckets to anon, authenticated, authenticator;

create table storage.objects (
  id uuid primary key default gen_random_uuid(),
  bucket_id text not null references storage.buckets (id),
  name text not null,
  owner uuid,
  owner_id text,
  metadata jsonb,
  user_metadata jsonb,
  path_tokens text[] generated always as (string_to_array(name, '/')) stored,
  version text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  last_accessed_at timestamptz not null default now(),
  unique (bucket_id, name)
);
create index objects_bucket_name_prefix on storage.objects (bucket_id, name text_pattern_ops);
alter table storage.objects enable row level security;
grant select, insert, update, delete on storage.objects to anon, authenticated;

-- For rules: the folders of a name ('a/b/c.png' -> {a,b}), its file name and extension.
create function storage.foldername(name text) returns text[]
language sql immutable as $$ select (string_to_array(name, '/'))[1:array_length(string_to_array(name, '/'), 1) - 1] $$;
create function storage.filename(name text) returns text
language sql immutable as $$ select (string_to_array(name, '/'))[array_length(string_to_array(name, '/'), 1)] $$;
create function storage.extension(name text) returns text
language sql immutable as $$
  select case when storage.filename(name) like '%.%' then reverse(split_part(reverse(storage.filename(name)), '.', 1)) else '' end
$$;
grant execute on function storage.foldername(text), storage.filename(text), storage.extension(text)
  to anon, authenticated, service_role, authenticator;

-- For the server only: an object reached through a signed link (the link is the right to read) or a
-- public bucket. Everything else goes through the caller's own row rules.
create function storage.find_object(bucket text, object_name text, public_only boolean)
returns table (id uuid, metadata jsonb)
language sql stable security definer set search_path = ''
as $$
  select o.id, o.metadata from storage.objects o join storage.buckets b on b.id = o.bucket_id
  where o.bucket_id = bucket and o.name = object_name and (not public_only or b.public)
$$;
revoke all on function storage.find_object(text, text, boolean) from public;
grant execute on function storage.find_object(text, text, boolean) to authenticator;
