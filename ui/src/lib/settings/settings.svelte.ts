import { errorText, type Backend } from '../commands';
import { inSaveTurn } from '../shell/save_queue';
import type { ShowToast } from '../shell/toast.svelte';
import { generateConfigText, parseConfigText } from './config_text';
import { defaultSettings, type Settings } from './model';
import type { DownloadText } from './download';

/**
 * The settings model and the four actions on the configuration file and the
 * compositor. None of them looks at the connection flag.
 */
export class SettingsState {
    settings = $state<Settings>(defaultSettings());

    #backend: Backend;
    #showToast: ShowToast;
    #download: DownloadText;

    constructor(backend: Backend, showToast: ShowToast, download: DownloadText) {
        this.#backend = backend;
        this.#showToast = showToast;
        this.#download = download;
    }

    generateConfigText = () => generateConfigText(this.settings);

    loadConfig = async () => {
        try {
            parseConfigText(await this.#backend.invoke('read_config'), this.settings);
            this.#showToast('Configuration loaded', 'success');
        } catch (err) {
            this.#showToast(`Failed to load config: ${errorText(err)}`, 'error');
        }
    };

    saveConfig = async () => {
        const content = this.generateConfigText();
        try {
            await inSaveTurn(this.#backend, () => this.#backend.invoke('write_config', { content }));
            this.#showToast('Configuration saved!', 'success');
        } catch (err) {
            this.#showToast(`Failed to save: ${errorText(err)}`, 'error');
        }
    };

    reloadHyprland = async () => {
        try {
            await this.#backend.invoke('reload_hyprland');
            this.#showToast('Hyprland reloaded!', 'success');
        } catch (err) {
            this.#showToast(`Failed to reload: ${errorText(err)}`, 'error');
        }
    };

    /** Offers the file as it is on disk, not the generated text. */
    exportConfig = async () => {
        let text: string;
        try {
            text = await this.#backend.invoke('export_config');
        } catch (err) {
            this.#showToast(`Export failed: ${errorText(err)}`, 'error');
            return;
        }
        try {
            this.#download(text, 'hyprland.conf');
            this.#showToast('Config exported!', 'success');
        } catch (err) {
            this.#showToast(`Export failed: ${errorText(err)}`, 'error');
        }
    };
}
