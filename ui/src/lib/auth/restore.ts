import { isRecord, type User } from '../themes/types';
import { LEGACY_TOKEN_KEY, readItem, removeItem, USER_KEY, type PageStorage } from './page_storage';
import type { TokenStore } from './token_store';

export interface RestoredLogin {
    token: string;
    user: User;
}

async function readKept(tokens: TokenStore): Promise<string | null> {
    try {
        return await tokens.read();
    } catch {
        return null;
    }
}

/**
 * The login an earlier run left: the user record from page storage and the
 * token from the secret store, or from page storage where an earlier run put
 * it (that token is moved to the secret store, and the key removed only once
 * the move succeeded). Sends nothing to the theme server; never fails.
 */
export async function restoreLogin(storage: PageStorage, tokens: TokenStore): Promise<RestoredLogin | null> {
    const userText = readItem(storage, USER_KEY);
    // Without a user and a token to move the outcome is logged out whatever
    // the store holds: spare the start-up its round trip.
    if (!userText && readItem(storage, LEGACY_TOKEN_KEY) === null) return null;

    let token = await readKept(tokens);
    if (token) {
        if (readItem(storage, LEGACY_TOKEN_KEY) !== null) removeItem(storage, LEGACY_TOKEN_KEY);
    } else {
        token = readItem(storage, LEGACY_TOKEN_KEY);
        if (token) {
            try {
                await tokens.keep(token);
                removeItem(storage, LEGACY_TOKEN_KEY);
            } catch {
                // The key stays for the next run to move; this run still uses it.
            }
        }
    }

    if (!token || !userText) return null;
    let user: unknown;
    try {
        user = JSON.parse(userText);
    } catch {
        return null;
    }
    return isRecord(user) ? { token, user: user as User } : null;
}
