-- Tables and procedures the conformance tests exercise beyond the product schema: foreign keys for
-- embeds (one author has many posts; a post has an author and an optional editor, both authors),
-- row rules that depend on auth.uid(), and procedures of every result shape.
create table public.conf_authors (
  id bigint generated always as identity primary key,
  name text not null unique,
  owner_id uuid default auth.uid()
);
create table public.conf_posts (
  id bigint generated always as identity primary key,
  title text not null,
  score int not null default 0,
  tags text[] not null default '{}',
  meta jsonb not null default '{}'::jsonb,
  author_id bigint not null references public.conf_authors (id),
  editor_id bigint references public.conf_authors (id),
  owner_id uuid not null default auth.uid(),
  created_at timestamptz not null default now()
);
alter table public.conf_posts enable row level security;
create policy "conf_posts: anyone signed in reads" on public.conf_posts for select to authenticated using (true);
create policy "conf_posts: owners insert" on public.conf_posts for insert to authenticated with check (owner_id = auth.uid());
create policy "conf_posts: owners update" on public.conf_posts for update to authenticated using (owner_id = auth.uid());
create policy "conf_posts: owners delete" on public.conf_posts for delete to authenticated using (owner_id = auth.uid());
revoke all on public.conf_posts from anon;

create table public.conf_pairs (
  a text not null,
  b text not null,
  note text,
  primary key (a, b)
);

create function public.conf_add(a int, b int default 10) returns int
language sql immutable as $$ select a + b $$;

create function public.conf_whoami() returns uuid
language sql stable as $$ select auth.uid() $$;

create function public.conf_fail(message text) returns void
language plpgsql as $$ begin raise exception '%', message; end $$;

create function public.conf_posts_by(author text) returns setof public.conf_posts
language sql stable as $$
  select p.* from public.conf_posts p join public.conf_authors a on a.id = p.author_id where a.name = author order by p.id
$$;

create function public.conf_numbers(n int) returns setof int
language sql immutable as $$ select generate_series(1, n) $$;

create function public.conf_echo(payload jsonb, ids int[]) returns jsonb
language sql immutable as $$ select jsonb_build_object('payload', payload, 'ids', to_jsonb(ids)) $$;
