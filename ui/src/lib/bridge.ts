// The page's own bridge to the shell. A command call is a POST of its JSON
// arguments to the shell's command path; the answer is {"ok", "value"}.
// Events arrive through a receiver this module installs when the page first
// listens. Nothing here touches browser globals until it is called.

const COMMAND_BASE = 'tarnvik://localhost/__ipc/';
const RECEIVER = '__tarnvikEvents';

type Handler = (payload: unknown) => void;
/**
 * Takes the payloads of its event that arrived together, oldest first;
 * `skipped` older ones came before them and were left out (see listenBatches).
 */
export type BatchHandler = (payloads: unknown[], skipped: number) => void;

interface Receiver {
    /**
     * One batch from the shell: runs of [handler ids, payloads, skipped] in
     * the order the events came. The shell sends the next batch once the
     * promise settles.
     */
    deliver(batchJson: string): Promise<void>;
}

// How long a batch waits for a frame that does not come (a hidden window
// draws none) before the next one may follow.
const FRAME_WAIT_MS = 100;

/** Settles once the page has drawn, so a flood of events never keeps it from drawing. */
function afterNextFrame(): Promise<void> {
    return new Promise((resolve) => {
        const timer = setTimeout(resolve, FRAME_WAIT_MS);
        if (typeof requestAnimationFrame !== 'function') return;
        requestAnimationFrame(() => {
            clearTimeout(timer);
            resolve();
        });
    });
}

const handlers = new Map<number, BatchHandler>();
let nextHandler = 1;

function refusalText(value: unknown): string {
    if (typeof value === 'string') return value;
    try {
        return JSON.stringify(value) ?? String(value);
    } catch {
        return String(value);
    }
}

/** Calls a command; resolves with its JSON value, rejects with the refusal text. */
export async function invoke(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
    let response: Response;
    try {
        response = await fetch(COMMAND_BASE + encodeURIComponent(cmd), {
            method: 'POST',
            headers: { 'Content-Type': 'application/json' },
            body: JSON.stringify(args),
        });
    } catch (e) {
        throw `Command ${cmd} could not be sent: ${e instanceof Error ? e.message : String(e)}`;
    }
    const text = await response.text();
    let answer: { ok?: unknown; value?: unknown };
    try {
        answer = JSON.parse(text);
    } catch {
        throw `Command ${cmd} got an answer that is not JSON (status ${response.status})`;
    }
    if (answer && answer.ok === true) return answer.value ?? null;
    throw refusalText(answer?.value);
}

function report(e: unknown): void {
    console.error(`A handler of an event failed: ${e instanceof Error ? e.message : String(e)}`);
}

function installReceiver(): void {
    const g = globalThis as unknown as Record<string, Receiver | undefined>;
    if (g[RECEIVER]) return;
    const receiver: Receiver = {
        deliver(batchJson) {
            apply(batchJson);
            return afterNextFrame();
        },
    };
    Object.defineProperty(globalThis, RECEIVER, { value: receiver, writable: false, configurable: false });
}

/** Hands each run's payloads to each of its handlers that is still there. */
function apply(batchJson: string): void {
    let runs: unknown;
    try {
        runs = JSON.parse(batchJson);
    } catch {
        return;
    }
    if (!Array.isArray(runs)) return;
    for (const run of runs) {
        if (!Array.isArray(run) || !Array.isArray(run[0]) || !Array.isArray(run[1])) continue;
        const [ids, payloads] = run as [unknown[], unknown[]];
        const skipped = typeof run[2] === 'number' ? run[2] : 0;
        for (const id of ids) {
            const h = handlers.get(id as number);
            if (!h) continue;
            try {
                h(ids.length > 1 ? payloads.slice() : payloads, skipped);
            } catch (e) {
                report(e);
            }
        }
    }
}

/** Subscribes to a named event; resolves with the function that ends the subscription. */
export function listen(event: string, handler: Handler): Promise<() => Promise<void>> {
    return subscribe(event, (payloads) => {
        for (const p of payloads) {
            try {
                handler(p);
            } catch (e) {
                report(e);
            }
        }
    });
}

/**
 * Like listen, but the handler takes the payloads that arrived together at
 * once. With `last`, only the last that many of them matter to it: the shell
 * may leave older ones out and says how many.
 */
export function listenBatches(event: string, handler: BatchHandler, last?: number): Promise<() => Promise<void>> {
    return subscribe(event, handler, last);
}

async function subscribe(event: string, handler: BatchHandler, last?: number): Promise<() => Promise<void>> {
    installReceiver();
    // Registered before the request, so an event sent right after the shell
    // has taken the subscription finds its handler.
    const handlerId = nextHandler++;
    handlers.set(handlerId, handler);
    let id: unknown;
    try {
        id = await invoke('shell:event.listen', last === undefined ? { event, handler: handlerId } : { event, handler: handlerId, last });
    } catch (e) {
        handlers.delete(handlerId);
        throw e;
    }
    let done = false;
    return async () => {
        if (done) return;
        done = true;
        handlers.delete(handlerId);
        await invoke('shell:event.unlisten', { event, id });
    };
}

/** Opens an http or https address in the desktop's default browser. */
export async function openUrl(url: string): Promise<void> {
    await invoke('ext:opener.open_url', { url });
}
