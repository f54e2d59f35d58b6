import { errorText, type Backend } from '../commands';
import type { Connection } from '../shell/connection.svelte';
import type { ShowToast } from '../shell/toast.svelte';
import type { ChoiceControl, ColourControl, Control, SliderControl, SwitchControl } from './controls';
import { fieldOf, setField, type FieldValue } from './model';
import type { SettingsState } from './settings.svelte';
import { fieldText, hexToRgba } from './value_forms';

/**
 * What the settings pages' controls do: every change goes into the model at
 * once; a commit sends that one value to the running compositor.
 */
export class LiveApply {
    #state: SettingsState;
    #backend: Backend;
    #showToast: ShowToast;
    #connection: Connection;

    constructor(state: SettingsState, backend: Backend, showToast: ShowToast, connection: Connection) {
        this.#state = state;
        this.#backend = backend;
        this.#showToast = showToast;
        this.#connection = connection;
    }

    applyKeyword = async (keyword: string, value: string) => {
        if (!this.#connection.hyprlandRunning) {
            this.#showToast('Hyprland not running', 'error');
            return;
        }
        try {
            await this.#backend.invoke('apply_setting', { keyword, value });
            this.#showToast(`Applied: ${keyword} = ${value}`, 'success');
        } catch (err) {
            this.#showToast(`Failed to apply setting: ${errorText(err)}`, 'error');
        }
    };

    value = (control: Control): FieldValue | undefined => fieldOf(this.#state.settings, control.section, control.field);

    /** Whether a dependent row shows: its switch is on. */
    shown = (control: Control): boolean =>
        control.shownWhen === undefined || fieldOf(this.#state.settings, control.section, control.shownWhen) === true;

    /** Every slider movement: the model follows at once. */
    slide = (control: SliderControl, value: number) => {
        setField(this.#state.settings, control.section, control.field, value);
    };

    /** Release after a drag, or a keyboard step: send the value the model holds. */
    commitSlider = (control: SliderControl) => {
        const value = this.value(control);
        const text = value === undefined ? undefined : fieldText(control.section, control.field, value);
        if (text !== undefined) this.#apply(control, text);
    };

    /** Every colour the picker reports while the user chooses. */
    pickColour = (control: ColourControl, colour: string) => {
        setField(this.#state.settings, control.section, control.field, colour.toLowerCase());
    };

    commitColour = (control: ColourControl, colour: string) => {
        this.pickColour(control, colour);
        this.#apply(control, hexToRgba(colour));
    };

    choose = (control: ChoiceControl, value: string | number) => {
        if (this.value(control) === value) return;
        setField(this.#state.settings, control.section, control.field, value);
        this.#apply(control, fieldText(control.section, control.field, value) ?? String(value));
    };

    toggle = (control: SwitchControl) => {
        const next = this.value(control) !== true;
        setField(this.#state.settings, control.section, control.field, next);
        this.#apply(control, next ? 'true' : 'false');
    };

    #apply(control: Control, value: string) {
        if (control.name === undefined) return;
        void this.applyKeyword(`${control.section}:${control.name}`, value);
    }
}
