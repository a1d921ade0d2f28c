// The in-page serialiser for the auth client's session operations. Windows of this program share
// one local storage but each page runs its own auth client; within a page, operations must not
// overlap (a refresh racing a sign-out would write back a dead session).

export type AuthLock = <R>(
  name: string,
  acquireTimeout: number,
  fn: () => Promise<R>,
) => Promise<R>;

/**
 * A promise chain: each operation starts after the previous one has settled, whether it
 * succeeded or failed. Its own failure reaches its caller but doesn't break the chain. The lock
 * name and acquire time-out the auth client passes are ignored: there is one lock per page.
 */
export function createAuthLock(): AuthLock {
  let tail: Promise<void> = Promise.resolve();
  return <R>(_name: string, _acquireTimeout: number, fn: () => Promise<R>): Promise<R> => {
    const run = tail.then(() => fn());
    tail = run.then(
      () => undefined,
      () => undefined,
    );
    return run;
  };
}
