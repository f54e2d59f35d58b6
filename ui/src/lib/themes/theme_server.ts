// The page's four calls to the theme server. Each answers with an outcome,
// never a thrown error; the order in which an answer is read decides which
// failure text it gets.

import { errorText } from '../commands';
import { THEME_SERVER } from '../config';
import { isRecord, type Theme, type User } from './types';

export type FetchLike = (url: string, init?: RequestInit) => Promise<Response>;

export type AuthOutcome = { ok: true; token: string; user: User } | { ok: false; text: string };
export type ThemeListOutcome = { ok: true; themes: Theme[] } | { ok: false; text: string };
export type PublishOutcome = { ok: true } | { ok: false; text: string };

export interface PublishBody {
    name: string;
    description: string;
    config: string;
    settings: unknown;
}

export const CONNECTION_ERROR = 'Connection error. Please try again.';
const NOT_A_LIST = 'Failed to load library: the answer is not a list of themes';

const is2xx = (status: number) => status >= 200 && status <= 299;

/** The answer's `message` when it is a text that is not empty. */
function messageOf(body: unknown): string | null {
    return isRecord(body) && typeof body.message === 'string' && body.message !== '' ? body.message : null;
}

export class ThemeServer {
    readonly base: string;
    #fetch: FetchLike;

    // Called through a closure so the web view's fetch keeps its own `this`.
    constructor(fetchFn: FetchLike = (url, init) => fetch(url, init), base: string = THEME_SERVER) {
        this.#fetch = fetchFn;
        this.base = base.replace(/\/+$/, '');
    }

    login = (email: string, password: string) =>
        this.#auth('/auth/login', JSON.stringify({ email, password }), 'Login failed');

    register = (email: string, username: string, password: string) =>
        this.#auth('/auth/register', JSON.stringify({ email, username, password }), 'Registration failed');

    /** Status first; the body is read only after a 2xx status. */
    listThemes = async (): Promise<ThemeListOutcome> => {
        let body: unknown;
        try {
            const response = await this.#fetch(this.base + '/themes', { method: 'GET' });
            if (!is2xx(response.status)) return { ok: false, text: 'Failed to load themes' };
            body = await response.json();
        } catch (err) {
            return { ok: false, text: `Failed to load library: ${errorText(err)}` };
        }
        if (!Array.isArray(body)) return { ok: false, text: NOT_A_LIST };
        // An entry that is no object could not be drawn as a card.
        return { ok: true, themes: body.filter(isRecord) as Theme[] };
    };

    /** The body first, whatever the status: a 2xx answer that is not JSON fails. */
    publish = async (token: string, theme: PublishBody): Promise<PublishOutcome> => {
        const body = JSON.stringify({
            name: theme.name,
            description: theme.description,
            config: theme.config,
            settings: theme.settings,
        });
        let status: number;
        let answer: unknown;
        try {
            const response = await this.#fetch(this.base + '/themes', {
                method: 'POST',
                headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
                body,
            });
            status = response.status;
            answer = await response.json();
        } catch (err) {
            return { ok: false, text: `Failed to publish: ${errorText(err)}` };
        }
        if (is2xx(status)) return { ok: true };
        return { ok: false, text: `Failed to publish: ${messageOf(answer) ?? 'Unknown error'}` };
    };

    /** The body first, whatever the status; success is a 2xx status and `success` true. */
    async #auth(path: string, body: string, fallback: string): Promise<AuthOutcome> {
        let status: number;
        let answer: unknown;
        try {
            const response = await this.#fetch(this.base + path, {
                method: 'POST',
                headers: { 'Content-Type': 'application/json' },
                body,
            });
            status = response.status;
            answer = await response.json();
        } catch {
            return { ok: false, text: CONNECTION_ERROR };
        }
        if (!is2xx(status) || !isRecord(answer) || answer.success !== true) {
            return { ok: false, text: messageOf(answer) ?? fallback };
        }
        // A success without a usable token and user record cannot log in.
        const data = answer.data;
        if (!isRecord(data) || typeof data.token !== 'string' || data.token === '' || !isRecord(data.user)) {
            return { ok: false, text: CONNECTION_ERROR };
        }
        return { ok: true, token: data.token, user: data.user as User };
    }
}
