// Stand-ins for page storage and the secret store, for the specs.

import type { PageStorage } from '../lib/auth/page_storage';
import type { TokenStore } from '../lib/auth/token_store';

export class MemoryStorage implements PageStorage {
    items = new Map<string, string>();
    refuse = false;

    constructor(items: Record<string, string> = {}) {
        for (const [key, value] of Object.entries(items)) this.items.set(key, value);
    }

    #check() {
        if (this.refuse) throw new DOMException('The operation is insecure.', 'SecurityError');
    }
    getItem = (key: string) => {
        this.#check();
        return this.items.get(key) ?? null;
    };
    setItem = (key: string, value: string) => {
        this.#check();
        this.items.set(key, value);
    };
    removeItem = (key: string) => {
        this.#check();
        this.items.delete(key);
    };
}

/** A secret store that keeps one token and can be told to fail each operation. */
export class FakeTokenStore implements TokenStore {
    log: string[] = [];
    fail = { keep: false, read: false, remove: false };
    /** When set, keep waits for it before it succeeds or fails. */
    holdKeep: Promise<void> | null = null;

    constructor(public token: string | null = null) {}

    keep = async (token: string) => {
        this.log.push(`keep:${token}`);
        if (this.holdKeep) await this.holdKeep;
        if (this.fail.keep) throw 'The secret store is locked';
        this.token = token;
    };
    read = async () => {
        this.log.push('read');
        if (this.fail.read) throw 'Failed to read the token: Could not connect';
        return this.token;
    };
    remove = async () => {
        this.log.push('remove');
        if (this.fail.remove) throw 'Failed to remove the token: Could not connect';
        this.token = null;
    };
}
