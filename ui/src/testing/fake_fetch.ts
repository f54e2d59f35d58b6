// A stand-in for the web view's fetch: records every request and answers
// from a function, so the theme-server calls run under Vitest.

import type { FetchLike } from '../lib/themes/theme_server';

export interface SentRequest {
    url: string;
    method: string;
    headers: Record<string, string>;
    body: string | undefined;
}

/** An answer with a status and a raw body, or a failure of the request itself. */
export type FetchAnswer = { status: number; body: string } | { fail: string };

export const json = (status: number, value: unknown): FetchAnswer => ({ status, body: JSON.stringify(value) });
export const raw = (status: number, body: string): FetchAnswer => ({ status, body });
export const unreachable: FetchAnswer = { fail: 'Load failed' };

export class FakeFetch {
    requests: SentRequest[] = [];
    answer: (request: SentRequest) => FetchAnswer | Promise<FetchAnswer>;

    constructor(answer: FetchAnswer | ((request: SentRequest) => FetchAnswer | Promise<FetchAnswer>) = unreachable) {
        this.answer = typeof answer === 'function' ? answer : () => answer;
    }

    fetch: FetchLike = async (url, init = {}) => {
        const headers: Record<string, string> = {};
        new Headers(init.headers).forEach((value, name) => (headers[name] = value));
        const request: SentRequest = {
            url,
            method: init.method ?? 'GET',
            headers,
            body: typeof init.body === 'string' ? init.body : undefined,
        };
        this.requests.push(request);
        const answer = await this.answer(request);
        // The web view rejects with a TypeError when no answer comes.
        if ('fail' in answer) throw new TypeError(answer.fail);
        return new Response(answer.body, { status: answer.status });
    };
}

/** The message the JSON reader gives for a text. */
export function jsonErrorOf(text: string): string {
    try {
        JSON.parse(text);
    } catch (err) {
        return (err as Error).message;
    }
    throw new Error(`${text} is JSON`);
}
