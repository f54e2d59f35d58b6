// A stand-in for the shell's bridge: records every call and answers from a
// table, so state modules run under Vitest without a web view.

import { createBackend, type Backend, type BatchHandler, type Bridge } from '../lib/commands';

/** A value answers the call; a Refusal rejects it with its text; a function decides per call. */
export class Refusal {
    constructor(readonly text: string) {}
}

type Answer = unknown | Refusal | ((args: Record<string, unknown>) => unknown);

export interface Call {
    cmd: string;
    args: Record<string, unknown>;
}

export class FakeBridge implements Bridge {
    calls: Call[] = [];
    /** Every command and subscription in the order sent: "cmd" or "listen:event". */
    log: string[] = [];
    answers: Record<string, Answer>;
    /** Each takes the payloads of one delivery; a plain listener is called per payload. */
    listeners = new Map<string, BatchHandler>();
    /** The `last` each batch listener asked for. */
    lastAsked = new Map<string, number | undefined>();
    refuseListen = false;
    openedUrls: string[] = [];

    constructor(answers: Record<string, Answer> = {}) {
        this.answers = answers;
    }

    invoke = async (cmd: string, args: Record<string, unknown> = {}): Promise<unknown> => {
        this.calls.push({ cmd, args });
        this.log.push(cmd);
        if (!(cmd in this.answers)) throw `Command ${cmd} not found`;
        let answer = this.answers[cmd];
        if (typeof answer === 'function') answer = await (answer as (a: Record<string, unknown>) => unknown)(args);
        if (answer instanceof Refusal) throw answer.text;
        return answer;
    };

    listen = (event: string, handler: (payload: unknown) => void): Promise<() => Promise<void>> =>
        this.listenBatches(event, (payloads) => payloads.forEach(handler));

    listenBatches = (event: string, handler: BatchHandler, last?: number): Promise<() => Promise<void>> => {
        this.log.push(`listen:${event}`);
        this.lastAsked.set(event, last);
        if (this.refuseListen) return Promise.reject('listen refused');
        this.listeners.set(event, handler);
        return Promise.resolve(async () => {
            this.listeners.delete(event);
        });
    };

    openUrl = async (url: string) => {
        this.openedUrls.push(url);
    };

    emit(event: string, payload: unknown) {
        this.emitBatch(event, [payload]);
    }

    /** Payloads that reach the page together, as the shell hands over a batch, `skipped` left out before them. */
    emitBatch(event: string, payloads: unknown[], skipped = 0) {
        this.listeners.get(event)?.(payloads, skipped);
    }

    callsOf(cmd: string): Call[] {
        return this.calls.filter((call) => call.cmd === cmd);
    }

    backend(): Backend {
        return createBackend(this);
    }
}

/** A promise with its resolve and reject at hand, to hold an answer back. */
export function deferred<T>() {
    let resolve!: (value: T) => void;
    let reject!: (reason: unknown) => void;
    const promise = new Promise<T>((res, rej) => {
        resolve = res;
        reject = rej;
    });
    return { promise, resolve, reject };
}

/** Lets every pending promise callback run. */
export async function settle(): Promise<void> {
    for (let i = 0; i < 10; i++) await Promise.resolve();
}

export const SYSTEM_INFO = {
    distro_id: 'debian',
    distro_name: 'Debian GNU/Linux',
    distro_version: '12',
    hyprland_installed: true,
    hyprland_version: '0.45.2',
    hyprland_running: true,
    package_manager: 'apt',
    build_supported: true,
};
