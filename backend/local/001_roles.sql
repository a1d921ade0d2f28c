-- The database roles a hosted Supabase project has. The server logs in as `authenticator` (its
-- password is set by scripts/backend from this checkout's secret) and switches per request to
-- `anon` or `authenticated`; account work runs as `supabase_auth_admin`.
do $$
begin
  if not exists (select 1 from pg_roles where rolname = 'anon') then
    create role anon nologin noinherit;
  end if;
  if not exists (select 1 from pg_roles where rolname = 'authenticated') then
    create role authenticated nologin noinherit;
  end if;
  if not exists (select 1 from pg_roles where rolname = 'service_role') then
    create role service_role nologin noinherit bypassrls;
  end if;
  if not exists (select 1 from pg_roles where rolname = 'supabase_auth_admin') then
    create role supabase_auth_admin nologin noinherit;
  end if;
  if not exists (select 1 from pg_roles where rolname = 'authenticator') then
    create role authenticator login noinherit;
  end if;
end
$$;

grant anon, authenticated, service_role, supabase_auth_admin to authenticator;
alter role authenticator set statement_timeout = '15s';
alter role anon set statement_timeout = '8s';
alter role authenticated set statement_timeout = '8s';

-- As on the hosted platform: the API roles may use schema public, and everything created there
-- is granted to them; row level security decides what each caller actually sees.
grant usage on schema public to anon, authenticated, service_role;
alter default privileges in schema public grant all on tables to anon, authenticated, service_role;
alter default privileges in schema public grant all on sequences to anon, authenticated, service_role;
alter default privileges in schema public grant execute on functions to anon, authenticated, service_role;

create extension if not exists pgcrypto;
