import { errorText, type Backend } from '../commands';
import { inSaveTurn } from '../shell/save_queue';
import type { ShowToast } from '../shell/toast.svelte';
import { buildBindLines, replaceBindLines } from './bind_lines';
import { categoryForDispatcher, describeKeybind } from './describe';
import { heldModifiers, isModifierKey, isSuperKey, keyName, type KeyPress, type ModifierFlags } from './key_names';
import { filterKeybinds, nextKeybindId } from './keybind_list';
import {
    blankForm,
    catalogRow,
    copyKeybind,
    defaultKeybinds,
    type CategoryFilter,
    type Keybind,
    type ModifierName,
} from './tables';

/** What the recorder reads of a key-down event; a KeyboardEvent has all of it. */
export interface RecordedKeyEvent extends ModifierFlags, KeyPress {
    preventDefault(): void;
}

/** Shown in the dialog for a key that Hyprland cannot bind; nothing is recorded. */
export const NO_KEY_NAME = 'This key has no name that Hyprland knows, so it cannot be bound. Press another key.';

/** The section whose panel shows the list. */
const KEYBINDS_SECTION = 'keybinds';

/**
 * The keybind editor: the list, its filters, the add/edit dialog with its
 * form and key recorder, and Apply All, which swaps the file's bind lines.
 * The list lives only here; nothing reads it back from the file.
 */
export class KeybindsState {
    keybindList = $state<Keybind[]>([]);
    keybindCategoryFilter = $state<CategoryFilter>('all');
    keybindSearch = $state('');
    keybindModalOpen = $state(false);
    editingKeybind = $state<Keybind | null>(null);
    keybindForm = $state<Keybind>(blankForm());
    recordingKey = $state(false);
    /** Why the last key pressed while recording was not taken; empty when none. */
    keyRefusal = $state('');

    filteredKeybinds = $derived(filterKeybinds(this.keybindList, this.keybindCategoryFilter, this.keybindSearch));

    #backend: Backend;
    #showToast: ShowToast;
    #hyprlandRunning: () => boolean;
    /** Held since its key went down: the web view sets no flag for Super. */
    #superHeld = false;

    constructor(backend: Backend, showToast: ShowToast, hyprlandRunning: () => boolean) {
        this.#backend = backend;
        this.#showToast = showToast;
        this.#hyprlandRunning = hyprlandRunning;
    }

    loadDefaultKeybinds = () => {
        if (this.keybindList.length === 0) this.keybindList = defaultKeybinds.map(copyKeybind);
    };

    /**
     * The refill rule, for the page's pre-drawing effect: while the keybinds
     * section is shown the list is never empty, so deleting the last entry
     * brings the defaults back before the next drawing.
     */
    refillWhenShown = (activeSection: string) => {
        if (activeSection === KEYBINDS_SECTION && this.keybindList.length === 0) this.loadDefaultKeybinds();
    };

    clearFilters = () => {
        this.keybindSearch = '';
        this.keybindCategoryFilter = 'all';
    };

    openAddKeybind = () => {
        this.editingKeybind = null;
        this.keybindForm = blankForm();
        this.keybindModalOpen = true;
    };

    openEditKeybind = (entry: Keybind) => {
        this.editingKeybind = entry;
        this.keybindForm = copyKeybind(entry);
        this.keybindModalOpen = true;
    };

    deleteKeybind = (id: string) => {
        this.keybindList = this.keybindList.filter((kb) => kb.id !== id);
        this.#showToast('Keybind deleted', 'info');
    };

    /** Cancel and the overlay: the form is dropped, the list is untouched. */
    closeKeybindModal = () => {
        this.keybindModalOpen = false;
        this.stopKeyRecording();
    };

    toggleModifier = (name: ModifierName) => {
        const mods = this.keybindForm.mods;
        this.keybindForm.mods = mods.includes(name) ? mods.filter((m) => m !== name) : [...mods, name];
    };

    startKeyRecording = () => {
        this.recordingKey = true;
        this.keyRefusal = '';
    };

    stopKeyRecording = () => {
        this.recordingKey = false;
        this.keyRefusal = '';
    };

    /** The page window's key-down listener, registered once for the page's life. */
    onRecordKeyDown = (event: RecordedKeyEvent) => {
        if (isSuperKey(event.key)) this.#superHeld = true;
        if (!this.recordingKey) return;
        // While armed no key types, moves the focus, presses a button or opens a menu.
        event.preventDefault();
        if (isModifierKey(event.key)) return;
        const name = keyName(event);
        if (name === undefined) {
            // Stays armed for another key; the form keeps what it had.
            this.keyRefusal = NO_KEY_NAME;
            return;
        }
        // Read one by one: a KeyboardEvent's flags are getters, which a spread would drop.
        const held = heldModifiers({
            metaKey: event.metaKey || this.#superHeld,
            shiftKey: event.shiftKey,
            ctrlKey: event.ctrlKey,
            altKey: event.altKey,
        });
        this.keybindForm.key = name;
        if (held.length > 0) this.keybindForm.mods = held;
        this.stopKeyRecording();
    };

    /** The key-up listener beside it: the Super key let go. */
    onRecordKeyUp = (event: Pick<KeyboardEvent, 'key'>) => {
        if (isSuperKey(event.key)) this.#superHeld = false;
    };

    /** The window lost the keyboard, so a key let go meanwhile is not seen. */
    onWindowBlur = () => {
        this.#superHeld = false;
    };

    saveKeybind = () => {
        const form = this.keybindForm;
        if (form.key === '') {
            this.#showToast('Please set a key', 'error');
            return;
        }
        if (catalogRow(form.dispatcher)?.hasParams && form.params === '') {
            this.#showToast('This action requires parameters', 'error');
            return;
        }
        if (form.description === '') form.description = describeKeybind(form.dispatcher, form.params);
        if (form.category === 'custom') form.category = categoryForDispatcher(form.dispatcher);

        // The list gets its own copy, so later edits of the form never reach it.
        const saved = copyKeybind($state.snapshot(form));
        const editing = this.editingKeybind;
        if (editing) {
            const id = editing.id;
            this.keybindList = this.keybindList.map((kb) => (kb.id === id ? { ...saved, id } : kb));
            this.#showToast('Keybind updated', 'success');
        } else {
            this.keybindList = [...this.keybindList, { ...saved, id: nextKeybindId(this.keybindList) }];
            this.#showToast('Keybind added', 'success');
        }
        this.keybindModalOpen = false;
        this.editingKeybind = null;
        this.stopKeyRecording();
    };

    /** Apply All: swaps the file's bind lines for the list and reloads Hyprland. */
    applyKeybinds = async () => {
        if (!this.#hyprlandRunning()) {
            this.#showToast('Hyprland not running', 'error');
            return;
        }
        // Built before the first wait: later changes reach only the next Apply All.
        const bindLines = buildBindLines(this.keybindList);
        try {
            // The read belongs to the save: nothing may be written in between.
            await inSaveTurn(this.#backend, async () => {
                const fileText = await this.#backend.invoke('read_config');
                await this.#backend.invoke('write_config', { content: replaceBindLines(fileText, bindLines) });
            });
            await this.#backend.invoke('reload_hyprland');
            this.#showToast('Keybinds applied!', 'success');
        } catch (err) {
            this.#showToast(`Failed to apply keybinds: ${errorText(err)}`, 'error');
        }
    };
}
