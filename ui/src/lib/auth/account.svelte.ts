import type { ShowToast } from '../shell/toast.svelte';
import type { AuthOutcome, ThemeServer } from '../themes/theme_server';
import type { User } from '../themes/types';
import { LEGACY_TOKEN_KEY, removeItem, USER_KEY, writeItem, type PageStorage } from './page_storage';
import { restoreLogin } from './restore';
import type { TokenStore } from './token_store';

export function usernameOf(user: User | null): string {
    return typeof user?.username === 'string' ? user.username : '';
}

/**
 * The theme-server login: the two dialogs with their fields, one busy flag
 * and one error text for both, and the token and user kept between runs.
 */
export class AccountState {
    authToken = $state<string | null>(null);
    currentUser = $state<User | null>(null);
    loginModalOpen = $state(false);
    registerModalOpen = $state(false);
    loginEmail = $state('');
    loginPassword = $state('');
    registerEmail = $state('');
    registerUsername = $state('');
    registerPassword = $state('');
    authBusy = $state(false);
    authError = $state('');

    #server: ThemeServer;
    #tokens: TokenStore;
    #storage: PageStorage;
    #showToast: ShowToast;

    constructor(server: ThemeServer, tokens: TokenStore, storage: PageStorage, showToast: ShowToast) {
        this.#server = server;
        this.#tokens = tokens;
        this.#storage = storage;
        this.#showToast = showToast;
    }

    get username() {
        return usernameOf(this.currentUser);
    }

    // Opening and closing leave the fields and the error text as they are.
    openLogin = () => {
        this.loginModalOpen = true;
    };
    openRegister = () => {
        this.registerModalOpen = true;
    };
    closeLogin = () => {
        this.loginModalOpen = false;
    };
    closeRegister = () => {
        this.registerModalOpen = false;
    };
    loginToRegister = () => {
        this.loginModalOpen = false;
        this.registerModalOpen = true;
    };
    registerToLogin = () => {
        this.registerModalOpen = false;
        this.loginModalOpen = true;
    };

    login = async () => {
        const outcome = await this.#request(() => this.#server.login(this.loginEmail, this.loginPassword));
        if (!outcome) return;
        this.loginModalOpen = false;
        this.loginEmail = '';
        this.loginPassword = '';
        this.#showToast(`Welcome back, ${this.username}!`, 'success');
    };

    register = async () => {
        const outcome = await this.#request(() =>
            this.#server.register(this.registerEmail, this.registerUsername, this.registerPassword),
        );
        if (!outcome) return;
        this.registerModalOpen = false;
        this.registerEmail = '';
        this.registerUsername = '';
        this.registerPassword = '';
        this.#showToast(`Welcome, ${this.username}! Account created.`, 'success');
    };

    /** Local only: nothing goes to the theme server. */
    logout = async () => {
        this.authToken = null;
        this.currentUser = null;
        removeItem(this.#storage, USER_KEY);
        removeItem(this.#storage, LEGACY_TOKEN_KEY);
        try {
            await this.#tokens.remove();
        } catch (err) {
            console.warn('The secret store did not remove the token:', err);
        }
        this.#showToast('Logged out', 'info');
    };

    /** The first start-up step; leaves the page logged out on any failure. */
    restoreLogin = async () => {
        const restored = await restoreLogin(this.#storage, this.#tokens);
        if (!restored) return;
        this.authToken = restored.token;
        this.currentUser = restored.user;
    };

    /** Runs one login or registration request; true when it logged in. */
    async #request(send: () => Promise<AuthOutcome>): Promise<boolean> {
        this.authError = '';
        this.authBusy = true;
        try {
            const outcome = await send();
            if (!outcome.ok) {
                this.authError = outcome.text;
                return false;
            }
            this.authToken = outcome.token;
            this.currentUser = outcome.user;
            await this.#keep(outcome.token, outcome.user);
            return true;
        } finally {
            this.authBusy = false;
        }
    }

    // A store that fails does not undo the login; it then lasts until the
    // program ends.
    async #keep(token: string, user: User) {
        writeItem(this.#storage, USER_KEY, JSON.stringify(user));
        try {
            await this.#tokens.keep(token);
        } catch (err) {
            console.warn('The secret store did not keep the token:', err);
        }
    }
}
