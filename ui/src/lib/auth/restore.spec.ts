import { describe, expect, it } from 'vitest';
import { deferred, settle } from '../../testing/fake_bridge';
import { FakeTokenStore, MemoryStorage } from '../../testing/fake_stores';
import { restoreLogin } from './restore';

const USER = { username: 'alice', id: 3, roles: ['maker'] };
const USER_TEXT = JSON.stringify(USER);

const U = { tarnvik_user: USER_TEXT };
const UL = { tarnvik_user: USER_TEXT, tarnvik_token: 'old' };

// name, page storage, kept token, failing store operation; then the token
// logged in with (null: logged out), tarnvik_token afterwards, kept afterwards.
type Text = string | null;
type Case = [string, Record<string, string>, Text, 'keep' | 'read' | null, Text, Text, Text];

describe('login restore', () => {
    it.each<Case>([
        ['user and kept token', U, 'sec', null, 'sec', null, 'sec'],
        ['a kept token wins over a leftover key, which goes', UL, 'sec', null, 'sec', null, 'sec'],
        ['a leftover key is moved to the secret store', UL, null, null, 'old', null, 'old'],
        ['an empty kept token counts as none', UL, '', null, 'old', null, 'old'],
        ['a store that cannot be read falls back on the key', UL, null, 'read', 'old', null, 'old'],
        ['a failed move keeps the key and still logs in', UL, null, 'keep', 'old', 'old', null],
        [
            'a token without a user stays logged out, the key still moved',
            { tarnvik_token: 'old' },
            null,
            null,
            null,
            null,
            'old',
        ],
        ['a kept token without a user', {}, 'sec', null, null, null, 'sec'],
        ['a user without a token', U, null, null, null, null, null],
        ['an empty leftover key is no token', { ...U, tarnvik_token: '' }, null, null, null, '', null],
        ['an empty user text', { tarnvik_user: '' }, 'sec', null, null, null, 'sec'],
        ['a user text that is not JSON', { tarnvik_user: '{alice' }, 'sec', null, null, null, 'sec'],
        ['a user text that is a JSON array', { tarnvik_user: '[1]' }, 'sec', null, null, null, 'sec'],
        ['a user text that is JSON null', { tarnvik_user: 'null' }, 'sec', null, null, null, 'sec'],
        ['a user text that is a JSON text', { tarnvik_user: '"alice"' }, 'sec', null, null, null, 'sec'],
    ])('%s', async (_name, items, kept, failing, token, legacyAfter, keptAfter) => {
        const storage = new MemoryStorage(items);
        const tokens = new FakeTokenStore(kept);
        if (failing) tokens.fail[failing] = true;

        const restored = await restoreLogin(storage, tokens);

        expect(restored).toEqual(token === null ? null : { token, user: USER });
        expect(storage.items.get('tarnvik_token') ?? null).toBe(legacyAfter);
        expect(tokens.token).toBe(keptAfter);
        // The user record is read, never rewritten or removed.
        expect(storage.items.get('tarnvik_user')).toBe(items.tarnvik_user);
    });

    it('removes the leftover key only once the secret store has kept it', async () => {
        const storage = new MemoryStorage({ tarnvik_user: USER_TEXT, tarnvik_token: 'old' });
        const tokens = new FakeTokenStore();
        const hold = deferred<void>();
        tokens.holdKeep = hold.promise;

        const restoring = restoreLogin(storage, tokens);
        await settle();
        expect(tokens.log).toEqual(['read', 'keep:old']);
        expect(storage.items.get('tarnvik_token')).toBe('old');

        hold.resolve();
        expect(await restoring).toEqual({ token: 'old', user: USER });
        expect(storage.items.has('tarnvik_token')).toBe(false);
    });

    it.each<[Record<string, string>, string[]]>([
        [{}, []],
        [{ tarnvik_user: USER_TEXT }, ['read']],
        [{ tarnvik_token: 'old' }, ['read']],
    ])('asks the secret store only when page storage holds something (%j)', async (items, log) => {
        const tokens = new FakeTokenStore('sec');
        await restoreLogin(new MemoryStorage(items), tokens);
        expect(tokens.log).toEqual(log);
    });

    it('starts logged out when page storage refuses every access', async () => {
        const storage = new MemoryStorage({ tarnvik_user: USER_TEXT, tarnvik_token: 'old' });
        storage.refuse = true;
        await expect(restoreLogin(storage, new FakeTokenStore())).resolves.toBeNull();
    });
});
