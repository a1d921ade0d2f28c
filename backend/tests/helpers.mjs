// Shared set-up for the conformance tests: clients on the server that scripts/backend started.
import { createClient } from '@supabase/supabase-js';

export const url = process.env.PLOVA_BACKEND_URL;
export const key = process.env.PLOVA_PUBLISHABLE_KEY;
if (!url || !key) throw new Error('PLOVA_BACKEND_URL and PLOVA_PUBLISHABLE_KEY must be set (scripts/backend start)');

export function newClient() {
  return createClient(url, key, {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
  });
}

let counter = 0;
export function uniqueEmail(tag) {
  counter += 1;
  return `${tag}-${process.pid}-${Date.now()}-${counter}@example.test`;
}

// A client signed in as a new account.
export async function signedInClient(tag = 'user', displayName = 'Test Person') {
  const client = newClient();
  const email = uniqueEmail(tag);
  const password = 'correct horse battery';
  const { data, error } = await client.auth.signUp({ email, password, options: { data: { display_name: displayName } } });
  if (error) throw error;
  return { client, email, password, user: data.user, session: data.session };
}
