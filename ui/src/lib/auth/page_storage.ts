// The web view's page storage, injected so the account logic runs without a
// DOM. Access may throw (storage disabled, quota): every use goes through here.

export interface PageStorage {
    getItem(key: string): string | null;
    setItem(key: string, value: string): void;
    removeItem(key: string): void;
}

/** The logged-in user record, as JSON text. */
export const USER_KEY = 'tarnvik_user';
/** Where earlier runs kept the token; read once and moved to the secret store. */
export const LEGACY_TOKEN_KEY = 'tarnvik_token';

export function readItem(storage: PageStorage, key: string): string | null {
    try {
        return storage.getItem(key);
    } catch {
        return null;
    }
}

/** False when the storage refused. */
export function writeItem(storage: PageStorage, key: string, value: string): boolean {
    try {
        storage.setItem(key, value);
        return true;
    } catch {
        return false;
    }
}

export function removeItem(storage: PageStorage, key: string): void {
    try {
        storage.removeItem(key);
    } catch {
        // Nothing to undo: the key stays, which only an earlier run could read.
    }
}

/** The web view's local storage; a stand-in that holds nothing when there is none. */
export function browserStorage(): PageStorage {
    try {
        if (globalThis.localStorage) return globalThis.localStorage;
    } catch {
        // Access itself refused.
    }
    return { getItem: () => null, setItem: () => {}, removeItem: () => {} };
}
