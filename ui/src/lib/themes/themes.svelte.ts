import { errorText, type Backend } from '../commands';
import { settingsToJson, type Settings } from '../settings/model';
import { inSaveTurn } from '../shell/save_queue';
import type { ShowToast } from '../shell/toast.svelte';
import { mergeThemeSettings } from './merge';
import { installName } from './summary';
import type { ThemeServer } from './theme_server';
import type { Theme } from './types';

/** The settings model and its generated text (the page's `SettingsState`). */
export interface SettingsModel {
    settings: Settings;
    generateConfigText(): string;
}

/** The login a publish needs, and the dialogs that offer one (the page's `AccountState`). */
export interface PublishLogin {
    readonly authToken: string | null;
    openLogin(): void;
    openRegister(): void;
}

/**
 * The theme library, installing a theme and publishing the current settings,
 * with their three dialogs. Nothing here has a busy state: loads, installs
 * and publishes may overlap.
 */
export class ThemeState {
    themes = $state<Theme[]>([]);
    themesLoading = $state(false);
    themeDetailOpen = $state(false);
    /** Set by every opening of the detail dialog, never cleared. */
    selectedTheme = $state<Theme | null>(null);
    /** The theme whose install waits in the confirmation dialog. */
    pendingTheme = $state<Theme | null>(null);
    publishModalOpen = $state(false);
    publishName = $state('');
    publishDescription = $state('');

    #server: ThemeServer;
    #backend: Backend;
    #showToast: ShowToast;
    #settings: SettingsModel;
    #login: PublishLogin;
    /** Answers the install waiting in the confirmation dialog. */
    #answer: ((install: boolean) => void) | null = null;

    constructor(
        server: ThemeServer,
        backend: Backend,
        showToast: ShowToast,
        settings: SettingsModel,
        login: PublishLogin,
    ) {
        this.#server = server;
        this.#backend = backend;
        this.#showToast = showToast;
        this.#settings = settings;
        this.#login = login;
    }

    /** A failed load keeps the themes shown before. */
    loadThemes = async () => {
        this.themesLoading = true;
        try {
            const outcome = await this.#server.listThemes();
            if (outcome.ok) this.themes = outcome.themes;
            else this.#showToast(outcome.text, 'error');
        } finally {
            this.themesLoading = false;
        }
    };

    openThemeDetail = (theme: Theme) => {
        this.selectedTheme = theme;
        this.themeDetailOpen = true;
    };

    /** Closing keeps `selectedTheme`. */
    closeThemeDetail = () => {
        this.themeDetailOpen = false;
    };

    /**
     * A theme with a configuration text is shown in full and confirmed first.
     * The merge and a written file stay done when a later step fails.
     */
    installTheme = async (theme: Theme) => {
        const config = typeof theme.config === 'string' ? theme.config : '';
        if (config !== '' && !(await this.#confirm(theme))) return;

        if (theme.settings !== undefined) {
            this.#settings.settings = mergeThemeSettings(this.#settings.settings, theme.settings);
        }
        try {
            if (config !== '') {
                await inSaveTurn(this.#backend, () => this.#backend.invoke('write_config', { content: config }));
            }
            await this.#backend.invoke('reload_hyprland');
        } catch (err) {
            this.#showToast(`Failed to install theme: ${errorText(err)}`, 'error');
            return;
        }
        this.#showToast(`Theme "${installName(theme)}" installed!`, 'success');
        this.themeDetailOpen = false;
    };

    confirmInstall = () => this.#settle(true);
    cancelInstall = () => this.#settle(false);

    openPublish = () => {
        this.publishModalOpen = true;
    };

    /** Closing keeps both fields. */
    closePublish = () => {
        this.publishModalOpen = false;
    };

    publishToLogin = () => {
        this.publishModalOpen = false;
        this.#login.openLogin();
    };

    publishToRegister = () => {
        this.publishModalOpen = false;
        this.#login.openRegister();
    };

    publishTheme = async () => {
        const token = this.#login.authToken;
        if (!token) {
            this.#showToast('Please login to publish themes', 'error');
            this.publishToLogin();
            return;
        }
        if (this.publishName.trim() === '') {
            this.#showToast('Please enter a theme name', 'error');
            return;
        }
        // The name and description go as typed.
        const outcome = await this.#server.publish(token, {
            name: this.publishName,
            description: this.publishDescription,
            config: this.#settings.generateConfigText(),
            settings: JSON.parse(settingsToJson(this.#settings.settings)),
        });
        if (!outcome.ok) {
            this.#showToast(outcome.text, 'error');
            return;
        }
        this.#showToast('Theme published successfully!', 'success');
        this.publishModalOpen = false;
        this.publishName = '';
        this.publishDescription = '';
    };

    #confirm(theme: Theme): Promise<boolean> {
        // Only one install waits in the dialog; an earlier one is cancelled.
        this.#answer?.(false);
        return new Promise((resolve) => {
            this.#answer = resolve;
            this.pendingTheme = theme;
        });
    }

    #settle(install: boolean) {
        const answer = this.#answer;
        this.#answer = null;
        this.pendingTheme = null;
        answer?.(install);
    }
}
