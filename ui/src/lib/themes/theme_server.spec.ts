import { describe, expect, it } from 'vitest';
import { FakeFetch, json, jsonErrorOf, raw, unreachable, type FetchAnswer } from '../../testing/fake_fetch';
import { CONNECTION_ERROR, ThemeServer } from './theme_server';

const BASE = 'https://themes.example.test/api';
const HTML = '<!doctype html><html><body>502 Bad Gateway</body></html>';
const USER = { id: 7, username: 'alice', email: 'alice@example.test', avatar: null };
const SUCCESS = { success: true, data: { token: 'tok-123', user: USER }, message: 'ok' };
const PUBLISH_BODY = { name: 'Nord', description: '', config: 'general {\n}\n', settings: {} };

type Call = 'login' | 'register' | 'themes' | 'publish';

function run(call: Call, server: ThemeServer) {
    switch (call) {
        case 'login':
            return server.login('alice@example.test', 'secret');
        case 'register':
            return server.register('alice@example.test', 'alice', 'secret');
        case 'themes':
            return server.listThemes();
        case 'publish':
            return server.publish('tok-123', PUBLISH_BODY);
    }
}

describe('failure texts', () => {
    // Each call reads its answer in its own order, which decides the text.
    it.each<[Call, string, FetchAnswer, string]>([
        [
            'login',
            'not a success, with a message',
            json(200, { success: false, message: 'Invalid credentials' }),
            'Invalid credentials',
        ],
        ['login', 'not a success, no message', json(200, { success: false }), 'Login failed'],
        ['login', 'not a success, empty message', json(200, { success: false, message: '' }), 'Login failed'],
        ['login', 'a message that is no text', json(200, { success: false, message: 42 }), 'Login failed'],
        ['login', 'success true with status 401', json(401, { success: true, data: SUCCESS.data }), 'Login failed'],
        [
            'login',
            'status 401 with its message',
            json(401, { success: false, message: 'Wrong password' }),
            'Wrong password',
        ],
        ['login', 'a JSON null body', json(200, null), 'Login failed'],
        ['login', 'an HTML page with status 200', raw(200, HTML), CONNECTION_ERROR],
        ['login', 'an HTML page with status 502', raw(502, HTML), CONNECTION_ERROR],
        ['login', 'an empty body', raw(200, ''), CONNECTION_ERROR],
        ['login', 'no answer', unreachable, CONNECTION_ERROR],
        ['login', 'a success without data', json(200, { success: true }), CONNECTION_ERROR],
        [
            'login',
            'a success whose data has no token',
            json(200, { success: true, data: { user: USER } }),
            CONNECTION_ERROR,
        ],
        [
            'login',
            'a success whose user is no object',
            json(200, { success: true, data: { token: 't', user: 'alice' } }),
            CONNECTION_ERROR,
        ],
        [
            'register',
            'not a success, with a message',
            json(409, { success: false, message: 'Email taken' }),
            'Email taken',
        ],
        ['register', 'not a success, no message', json(200, { success: false }), 'Registration failed'],
        [
            'register',
            'success true with status 500',
            json(500, { success: true, data: SUCCESS.data }),
            'Registration failed',
        ],
        ['register', 'an HTML page', raw(500, HTML), CONNECTION_ERROR],
        ['register', 'no answer', unreachable, CONNECTION_ERROR],
        ['register', 'a success without data', json(201, { success: true }), CONNECTION_ERROR],
        ['themes', 'status 500 with JSON', json(500, { message: 'boom' }), 'Failed to load themes'],
        ['themes', 'status 404 with HTML: status before body', raw(404, HTML), 'Failed to load themes'],
        ['themes', 'status 200 with HTML', raw(200, HTML), `Failed to load library: ${jsonErrorOf(HTML)}`],
        ['themes', 'status 200, empty body', raw(200, ''), `Failed to load library: ${jsonErrorOf('')}`],
        ['themes', 'no answer', unreachable, 'Failed to load library: Load failed'],
        [
            'themes',
            'JSON that is no list',
            json(200, { themes: [] }),
            'Failed to load library: the answer is not a list of themes',
        ],
        ['publish', 'status 400 with a message', json(400, { message: 'Name taken' }), 'Failed to publish: Name taken'],
        ['publish', 'status 401 without a message', json(401, { success: false }), 'Failed to publish: Unknown error'],
        ['publish', 'status 500 with an empty message', json(500, { message: '' }), 'Failed to publish: Unknown error'],
        ['publish', 'status 500 with a JSON text', json(500, 'oops'), 'Failed to publish: Unknown error'],
        [
            'publish',
            'status 500 with HTML: body before status',
            raw(500, HTML),
            `Failed to publish: ${jsonErrorOf(HTML)}`,
        ],
        ['publish', 'status 201 with an empty body', raw(201, ''), `Failed to publish: ${jsonErrorOf('')}`],
        ['publish', 'no answer', unreachable, 'Failed to publish: Load failed'],
    ])('%s: %s', async (call, _situation, answer, text) => {
        const server = new ThemeServer(new FakeFetch(answer).fetch, BASE);
        // A success answer would carry no text; the table lists only failures.
        expect(await run(call, server)).toEqual({ ok: false, text });
    });

    it.each<[Call, FetchAnswer]>([
        ['publish', json(201, { success: false, message: 'ignored' })],
        ['publish', json(200, null)],
        ['themes', json(200, [])],
        ['login', json(200, SUCCESS)],
        ['register', json(299, SUCCESS)],
    ])('%s succeeds on %j', async (call, answer) => {
        const outcome = await run(call, new ThemeServer(new FakeFetch(answer).fetch, BASE));
        expect(outcome.ok).toBe(true);
    });
});

describe('requests', () => {
    it('logs in with exactly the two fields, untrimmed, and reads token and user whole', async () => {
        const fake = new FakeFetch(json(200, SUCCESS));
        const outcome = await new ThemeServer(fake.fetch, BASE).login(' alice@example.test ', '');
        expect(fake.requests).toEqual([
            {
                url: `${BASE}/auth/login`,
                method: 'POST',
                headers: { 'content-type': 'application/json' },
                body: '{"email":" alice@example.test ","password":""}',
            },
        ]);
        expect(outcome).toEqual({ ok: true, token: 'tok-123', user: USER });
    });

    it('registers with email, username and password in that order', async () => {
        const fake = new FakeFetch(json(201, SUCCESS));
        await new ThemeServer(fake.fetch, BASE).register('', 'cooluser123', 'pw');
        expect(fake.requests[0]).toMatchObject({
            url: `${BASE}/auth/register`,
            method: 'POST',
            headers: { 'content-type': 'application/json' },
            body: '{"email":"","username":"cooluser123","password":"pw"}',
        });
    });

    it('lists themes with a bare GET, in the order of the answer, leaving out entries that are no object', async () => {
        const themes = [{ name: 'B' }, null, { name: 'A', extra: [1] }, 'text', [], {}];
        const fake = new FakeFetch(json(200, themes));
        const outcome = await new ThemeServer(fake.fetch, `${BASE}/`).listThemes();
        expect(fake.requests).toEqual([{ url: `${BASE}/themes`, method: 'GET', headers: {}, body: undefined }]);
        expect(outcome).toEqual({ ok: true, themes: [{ name: 'B' }, { name: 'A', extra: [1] }, {}] });
    });

    it('publishes with the bearer token and the four keys in order', async () => {
        const fake = new FakeFetch(json(201, { id: 1 }));
        const settings = { general: { gaps_in: 5 }, decoration: {}, animations: {}, input: {} };
        await new ThemeServer(fake.fetch, BASE).publish('tok-123', {
            settings,
            config: 'x\n',
            description: 'd',
            name: ' N ',
        });
        expect(fake.requests).toEqual([
            {
                url: `${BASE}/themes`,
                method: 'POST',
                headers: { 'content-type': 'application/json', authorization: 'Bearer tok-123' },
                body: JSON.stringify({ name: ' N ', description: 'd', config: 'x\n', settings }),
            },
        ]);
    });
});
