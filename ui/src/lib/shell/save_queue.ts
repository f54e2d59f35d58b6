// The page's saves of the configuration file, one at a time.

import type { Backend } from '../commands';

/**
 * Each save reads or writes the whole file, and Apply All reads it before
 * it writes: a save that landed in between would be overwritten while both
 * reported success. So the saves of one page run one after another, in the
 * order asked, each to its end (failed or not) before the next begins. The
 * page's one backend names its queue, so every save path shares it without
 * being handed anything more.
 */
const queues = new WeakMap<Backend, Promise<unknown>>();

/** Runs `save` once every save asked before it on this backend has ended; answers as `save` does. */
export function inSaveTurn<T>(backend: Backend, save: () => Promise<T>): Promise<T> {
    const before = queues.get(backend) ?? Promise.resolve();
    const run = before.then(save);
    queues.set(backend, run.catch(() => undefined));
    return run;
}
