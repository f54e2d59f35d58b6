import { describe, expect, it, vi } from 'vitest';
import { deferred, settle } from '../../testing/fake_bridge';
import { FakeFetch, json, raw, unreachable, type FetchAnswer } from '../../testing/fake_fetch';
import { CONNECTION_ERROR, ThemeServer } from '../themes/theme_server';
import { AccountState } from './account.svelte';
import { FakeTokenStore, MemoryStorage } from '../../testing/fake_stores';

const ALICE = { username: 'alice', email: 'alice@example.test', id: 1 };
const BOB = { username: 'bob', id: 2 };
const success = (user: object, token = 'tok-1') => json(200, { success: true, data: { token, user } });

function account(answer: FetchAnswer | (() => Promise<FetchAnswer>) = unreachable, storage = new MemoryStorage()) {
    const fake = new FakeFetch(answer);
    const tokens = new FakeTokenStore();
    const show = vi.fn();
    const state = new AccountState(new ThemeServer(fake.fetch, 'https://t.test'), tokens, storage, show);
    return { state, fake, tokens, storage, show };
}

describe('login and registration', () => {
    it('logs in: keeps the user in page storage and the token in the secret store only', async () => {
        const { state, tokens, storage, show } = account(success(ALICE));
        state.loginModalOpen = true;
        state.loginEmail = 'alice@example.test';
        state.loginPassword = 'pw';

        await state.login();

        expect(state.authToken).toBe('tok-1');
        expect(state.currentUser).toEqual(ALICE);
        expect(state.username).toBe('alice');
        expect(JSON.parse(storage.items.get('tarnvik_user')!)).toEqual(ALICE);
        expect(storage.items.has('tarnvik_token')).toBe(false);
        expect(tokens.token).toBe('tok-1');
        expect(state.loginModalOpen).toBe(false);
        expect([state.loginEmail, state.loginPassword]).toEqual(['', '']);
        expect(show).toHaveBeenCalledExactlyOnceWith('Welcome back, alice!', 'success');
        expect(state.authBusy).toBe(false);
    });

    it('registers and logs in as the user of the answer', async () => {
        const answer = json(201, { success: true, data: { token: 'tok-2', user: BOB } });
        const { state, fake, tokens, show } = account(answer);
        state.registerModalOpen = true;
        state.registerEmail = 'b@x.test';
        state.registerUsername = 'typed-name';
        state.registerPassword = 'longpassword';

        await state.register();

        expect(fake.requests[0].body).toBe('{"email":"b@x.test","username":"typed-name","password":"longpassword"}');
        expect(state.currentUser).toEqual(BOB);
        expect(tokens.token).toBe('tok-2');
        expect(state.registerModalOpen).toBe(false);
        expect([state.registerEmail, state.registerUsername, state.registerPassword]).toEqual(['', '', '']);
        expect(show).toHaveBeenCalledExactlyOnceWith('Welcome, bob! Account created.', 'success');
    });

    it.each([
        ['login', json(200, { success: false, message: 'Invalid credentials' }), 'Invalid credentials'],
        ['login', raw(200, '<html></html>'), CONNECTION_ERROR],
        ['register', json(400, { success: false }), 'Registration failed'],
        ['register', unreachable, CONNECTION_ERROR],
    ] as const)('a failed %s keeps nothing and leaves the dialog as it was', async (which, answer, text) => {
        const { state, tokens, storage, show } = account(answer);
        state.loginModalOpen = which === 'login';
        state.registerModalOpen = which === 'register';
        state.loginEmail = state.registerEmail = 'a@b.test';
        state.loginPassword = state.registerPassword = 'pw';

        await state[which]();

        expect(state.authError).toBe(text);
        expect(state.authBusy).toBe(false);
        expect(state.currentUser).toBeNull();
        expect(state.authToken).toBeNull();
        expect(storage.items.size).toBe(0);
        expect(tokens.log).toEqual([]);
        expect([state.loginModalOpen, state.registerModalOpen]).toEqual([which === 'login', which === 'register']);
        expect(which === 'login' ? state.loginEmail : state.registerEmail).toBe('a@b.test');
        expect(show).not.toHaveBeenCalled();
    });

    it('is busy while the request runs and empties the old error only when one starts', async () => {
        const answer = deferred<FetchAnswer>();
        const { state } = account(json(200, { success: false, message: 'Invalid credentials' }));
        await state.login();
        // Switching dialogs keeps the error.
        state.loginToRegister();
        expect(state.registerModalOpen).toBe(true);
        expect(state.loginModalOpen).toBe(false);
        state.registerToLogin();
        expect(state.authError).toBe('Invalid credentials');

        const { state: second } = account(() => answer.promise);
        second.authError = 'earlier';
        const running = second.login();
        await settle();
        expect(second.authBusy).toBe(true);
        expect(second.authError).toBe('');
        answer.resolve(success(ALICE));
        await running;
        expect(second.authBusy).toBe(false);
    });

    it('applies a success that arrives after the dialog was closed', async () => {
        const answer = deferred<FetchAnswer>();
        const { state, show } = account(() => answer.promise);
        state.openLogin();
        state.loginEmail = 'alice@example.test';
        const running = state.login();
        state.closeLogin();
        answer.resolve(success(ALICE));
        await running;
        expect(state.currentUser).toEqual(ALICE);
        expect(state.loginEmail).toBe('');
        expect(state.loginModalOpen).toBe(false);
        expect(show).toHaveBeenCalledWith('Welcome back, alice!', 'success');
    });

    it('stays logged in when the secret store cannot keep the token', async () => {
        const { state, tokens, storage, show } = account(success(ALICE));
        tokens.fail.keep = true;
        const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
        await state.login();
        warn.mockRestore();
        expect(state.authToken).toBe('tok-1');
        expect(tokens.token).toBeNull();
        expect(storage.items.has('tarnvik_user')).toBe(true);
        expect(storage.items.has('tarnvik_token')).toBe(false);
        expect(show).toHaveBeenCalledWith('Welcome back, alice!', 'success');
    });
});

describe('logout', () => {
    it.each([false, true])('forgets the login locally (secret store failing: %s)', async (storeFails) => {
        const storage = new MemoryStorage({ tarnvik_user: JSON.stringify(ALICE), tarnvik_token: 'old', other: 'x' });
        const { state, fake, tokens, show } = account(unreachable, storage);
        state.authToken = 'tok-1';
        state.currentUser = ALICE;
        tokens.token = 'tok-1';
        tokens.fail.remove = storeFails;
        const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});

        await state.logout();
        warn.mockRestore();

        expect(state.authToken).toBeNull();
        expect(state.currentUser).toBeNull();
        expect([...storage.items.keys()]).toEqual(['other']);
        expect(tokens.log).toEqual(['remove']);
        expect(fake.requests).toEqual([]);
        expect(show).toHaveBeenCalledExactlyOnceWith('Logged out', 'info');
    });
});

describe('restore at start-up', () => {
    it('logs in from what an earlier run kept, without asking the theme server', async () => {
        const storage = new MemoryStorage({ tarnvik_user: JSON.stringify(ALICE), tarnvik_token: 'legacy' });
        const { state, fake, tokens } = account(unreachable, storage);
        await state.restoreLogin();
        expect(state.authToken).toBe('legacy');
        expect(state.currentUser).toEqual(ALICE);
        expect(tokens.token).toBe('legacy');
        expect(storage.items.has('tarnvik_token')).toBe(false);
        expect(fake.requests).toEqual([]);
    });

    it('stays logged out when the user text is not JSON', async () => {
        const storage = new MemoryStorage({ tarnvik_user: 'not json' });
        const { state, tokens } = account(unreachable, storage);
        tokens.token = 'tok';
        await expect(state.restoreLogin()).resolves.toBeUndefined();
        expect(state.currentUser).toBeNull();
        expect(state.authToken).toBeNull();
    });
});
