import { describe, expect, it } from 'vitest';
import { FakeBridge, Refusal } from '../../testing/fake_bridge';
import { shellTokenStore } from './token_store';

describe('token store over the shell commands', () => {
    it('keeps, reads and removes through the three secret commands', async () => {
        const bridge = new FakeBridge({
            'shell:secret.keep': null,
            'shell:secret.read': 'tok-9',
            'shell:secret.remove': null,
        });
        const store = shellTokenStore(bridge.invoke);
        await store.keep('tok-9');
        expect(await store.read()).toBe('tok-9');
        await store.remove();
        expect(bridge.calls).toEqual([
            { cmd: 'shell:secret.keep', args: { token: 'tok-9' } },
            { cmd: 'shell:secret.read', args: {} },
            { cmd: 'shell:secret.remove', args: {} },
        ]);
    });

    it.each([null, 42, { token: 'x' }])('reads none from an answer of %j', async (answer) => {
        const store = shellTokenStore(new FakeBridge({ 'shell:secret.read': answer }).invoke);
        expect(await store.read()).toBeNull();
    });

    it.each(['keep', 'read', 'remove'] as const)('passes a refused %s on as a rejection', async (op) => {
        const refusal = 'Failed to keep the token: Could not connect: No such file or directory';
        const store = shellTokenStore(new FakeBridge({ [`shell:secret.${op}`]: new Refusal(refusal) }).invoke);
        await expect(op === 'keep' ? store.keep('t') : store[op]()).rejects.toBe(refusal);
    });
});
