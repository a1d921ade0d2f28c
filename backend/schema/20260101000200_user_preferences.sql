-- Per-user settings as key/value texts; every write is an upsert on (user_id, key).
create table public.user_preferences (
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  key text not null check (char_length(key) between 1 and 100),
  value text check (char_length(value) <= 4000),
  updated_at timestamptz not null default now(),
  primary key (user_id, key)
);

alter table public.user_preferences enable row level security;

create policy "user_preferences: read own" on public.user_preferences
  for select to authenticated using (user_id = auth.uid());
create policy "user_preferences: insert own" on public.user_preferences
  for insert to authenticated with check (user_id = auth.uid());
create policy "user_preferences: update own" on public.user_preferences
  for update to authenticated using (user_id = auth.uid()) with check (user_id = auth.uid());
create policy "user_preferences: delete own" on public.user_preferences
  for delete to authenticated using (user_id = auth.uid());

revoke all on public.user_preferences from anon;
