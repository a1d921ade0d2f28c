-- Realtime fixtures for the conformance tests: a shared private topic family any signed-in user may
-- use (the product's own topics are owner-only), and procedures that raise events from SQL.
create policy "conftest: signed-in users read shared rooms" on realtime.messages
  for select to authenticated using (realtime.topic() like 'conftest:%');
create policy "conftest: signed-in users write shared rooms" on realtime.messages
  for insert to authenticated with check (realtime.topic() like 'conftest:%');

-- Raises `count` numbered events, then holds the transaction open for `hold_ms`, then commits or,
-- with `fail`, rolls back.
create function public.conf_realtime_send(topic text, event text, payload jsonb, count int default 1,
                                          hold_ms int default 0, fail boolean default false)
returns void language plpgsql security definer set search_path = '' as $$
begin
  for i in 1..count loop
    perform realtime.send(payload || jsonb_build_object('n', i), event, topic, true);
  end loop;
  if hold_ms > 0 then perform pg_sleep(hold_ms / 1000.0); end if;
  if fail then raise exception 'conf_realtime_send: failing on purpose'; end if;
end
$$;
