-- People: one profile row per account, made when the account is created.
create table public.profiles (
  id uuid primary key references auth.users (id) on delete cascade,
  username text unique check (username ~ '^[a-z0-9_]{3,20}$'),
  display_name text check (char_length(display_name) <= 40),
  full_name text check (char_length(full_name) <= 120),
  avatar_url text check (char_length(avatar_url) <= 1000),
  status_text text check (char_length(status_text) <= 80),
  city text check (char_length(city) <= 80),
  show_location boolean not null default false,
  appear_offline boolean not null default false,
  allow_discovery boolean not null default true,
  now_playing text check (char_length(now_playing) <= 80),
  now_playing_url text check (char_length(now_playing_url) <= 500),
  is_admin boolean not null default false,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  last_seen_at timestamptz
);

alter table public.profiles enable row level security;

create policy "profiles: read own" on public.profiles
  for select to authenticated using (id = auth.uid());
create policy "profiles: update own" on public.profiles
  for update to authenticated using (id = auth.uid()) with check (id = auth.uid());

-- Rows are made by the trigger below and never by clients; clients may change only the fields a
-- person edits about themselves (not id, is_admin or the timestamps the backend keeps).
revoke insert, update, delete, truncate on public.profiles from anon, authenticated;
grant update (username, display_name, full_name, avatar_url, status_text, city, show_location, appear_offline,
              allow_discovery, now_playing, now_playing_url) on public.profiles to authenticated;
revoke all on public.profiles from anon;

create or replace function public.handle_new_user() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  insert into public.profiles (id, display_name)
  values (new.id, nullif(left(btrim(coalesce(new.raw_user_meta_data ->> 'display_name', '')), 40), ''))
  on conflict (id) do nothing;
  return new;
end;
$$;
revoke execute on function public.handle_new_user() from public, anon, authenticated;

create trigger on_auth_user_created
  after insert on auth.users
  for each row execute function public.handle_new_user();

create or replace function public.touch_profile_updated_at() returns trigger
language plpgsql
as $$
begin
  new.updated_at := now();
  return new;
end;
$$;
revoke execute on function public.touch_profile_updated_at() from public, anon, authenticated;

create trigger profiles_touch_updated_at
  before update on public.profiles
  for each row execute function public.touch_profile_updated_at();

-- Whether a (normalised) username is free for the caller. The caller's own name counts as free.
create or replace function public.username_available(candidate text) returns boolean
language plpgsql stable security definer set search_path = ''
as $$
declare
  me uuid := auth.uid();
begin
  if me is null then
    raise exception 'Sign in first.' using errcode = '42501';
  end if;
  if candidate is null or candidate !~ '^[a-z0-9_]{3,20}$' then
    return false;
  end if;
  return not exists (select 1 from public.profiles p where p.username = candidate and p.id <> me);
end;
$$;
revoke execute on function public.username_available(text) from public, anon;
grant execute on function public.username_available(text) to authenticated;

-- Records now as the caller's last-seen time.
create or replace function public.touch_last_seen() returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  me uuid := auth.uid();
begin
  if me is null then
    raise exception 'Sign in first.' using errcode = '42501';
  end if;
  update public.profiles set last_seen_at = now() where id = me;
end;
$$;
revoke execute on function public.touch_last_seen() from public, anon;
grant execute on function public.touch_last_seen() to authenticated;
