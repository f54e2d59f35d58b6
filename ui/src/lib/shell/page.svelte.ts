import { AccountState } from '../auth/account.svelte';
import { browserStorage, type PageStorage } from '../auth/page_storage';
import { shellTokenStore } from '../auth/token_store';
import { createBackend, type Backend, type Bridge } from '../commands';
import { KeybindsState } from '../keybinds/keybinds.svelte';
import { LiveApply } from '../settings/live_apply.svelte';
import { SettingsState } from '../settings/settings.svelte';
import type { DownloadText } from '../settings/download';
import { SetupState } from '../setup/setup.svelte';
import { Connection } from './connection.svelte';
import { detectMonitors } from './monitors';
import { Navigation } from './navigation.svelte';
import { runStartup } from './startup';
import { ThemeServer, type FetchLike } from '../themes/theme_server';
import { ThemeState } from '../themes/themes.svelte';
import { Toast } from './toast.svelte';

/**
 * One instance of every state module, wired together. `AppShell` owns the
 * one page; tests build their own with a fake bridge.
 */
export class PageState {
    readonly backend: Backend;
    readonly toast = new Toast();
    readonly connection = new Connection();
    readonly setup: SetupState;
    readonly settings: SettingsState;
    readonly live: LiveApply;
    readonly nav: Navigation;
    readonly keybinds: KeybindsState;
    readonly account: AccountState;
    readonly themes: ThemeState;

    constructor(bridge: Bridge, download: DownloadText, storage: PageStorage = browserStorage(), fetchFn?: FetchLike) {
        this.backend = createBackend(bridge);
        const show = this.toast.showToast;
        this.setup = new SetupState(this.backend, show, this.connection);
        this.settings = new SettingsState(this.backend, show, download);
        this.live = new LiveApply(this.settings, this.backend, show, this.connection);
        this.keybinds = new KeybindsState(this.backend, show, () => this.connection.hyprlandRunning);
        const server = new ThemeServer(fetchFn);
        this.account = new AccountState(server, shellTokenStore(bridge.invoke), storage, show);
        this.themes = new ThemeState(server, this.backend, show, this.settings, this.account);
        this.nav = new Navigation(() => void this.themes.loadThemes());
    }

    detectMonitors = () => detectMonitors(this.backend, this.toast.showToast);

    /** The start-up sequence; runs once, after the first drawing. */
    startup = () =>
        runStartup({
            restoreLogin: this.account.restoreLogin,
            loadSystemInfo: this.setup.loadSystemInfo,
            subscribe: this.setup.subscribe,
            rejoinInstall: this.setup.rejoinInstall,
            checkHyprland: this.setup.checkHyprland,
            hyprlandRunning: () => this.connection.hyprlandRunning,
            loadConfig: this.settings.loadConfig,
        });
}
