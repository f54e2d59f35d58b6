// The settings model: four sections of flat fields, in the order the
// configuration text and the JSON form use.

export interface GeneralSettings {
    gaps_in: number;
    gaps_out: number;
    border_size: number;
    active_border_color: string;
    inactive_border_color: string;
    layout: string;
}

export interface DecorationSettings {
    rounding: number;
    active_opacity: number;
    inactive_opacity: number;
    blur_enabled: boolean;
    blur_size: number;
    blur_passes: number;
    shadow_enabled: boolean;
    shadow_range: number;
    shadow_color: string;
}

export interface AnimationSettings {
    enabled: boolean;
    speed: number;
}

export interface InputSettings {
    kb_layout: string;
    follow_mouse: number;
    sensitivity: number;
}

export interface Settings {
    general: GeneralSettings;
    decoration: DecorationSettings;
    animations: AnimationSettings;
    input: InputSettings;
}

export type SectionName = keyof Settings;
export type FieldValue = number | boolean | string;

export function defaultSettings(): Settings {
    return {
        general: {
            gaps_in: 5,
            gaps_out: 10,
            border_size: 2,
            active_border_color: '#7aa2f7',
            inactive_border_color: '#3b4261',
            layout: 'dwindle',
        },
        decoration: {
            rounding: 10,
            active_opacity: 1,
            inactive_opacity: 0.9,
            blur_enabled: true,
            blur_size: 8,
            blur_passes: 2,
            shadow_enabled: true,
            shadow_range: 15,
            shadow_color: '#1a1b26',
        },
        animations: {
            enabled: true,
            speed: 1,
        },
        input: {
            kb_layout: 'us',
            follow_mouse: 1,
            sensitivity: 0,
        },
    };
}

const DEFAULTS = defaultSettings();

/** Section and field names in their fixed order. */
export const FIELD_ORDER: { [S in SectionName]: readonly string[] } = {
    general: Object.keys(DEFAULTS.general),
    decoration: Object.keys(DEFAULTS.decoration),
    animations: Object.keys(DEFAULTS.animations),
    input: Object.keys(DEFAULTS.input),
};

/** How Hyprland's parser reads a numeric field: whole or not, and the range it takes. */
export interface NumberForm {
    whole: boolean;
    min: number;
    max: number;
}

/** The largest float Hyprland reads (a C float); larger ones fail to parse. */
const FLOAT_MAX = 3.4028234663852886e38;
/** The smallest non-zero float magnitude it reads; smaller ones fail too. */
const FLOAT_MIN = 1.1754943508222875e-38;
// Gaps are read as 32-bit ints, the other whole fields as 64-bit ones; the
// upper end is the largest double below 2^63, which the page holds exactly.
const INT32: NumberForm = { whole: true, min: -(2 ** 31), max: 2 ** 31 - 1 };
const INT64: NumberForm = { whole: true, min: -(2 ** 63), max: 2 ** 63 - 1024 };
const FLOAT: NumberForm = { whole: false, min: -FLOAT_MAX, max: FLOAT_MAX };

export const NUMBER_FORMS: { [S in SectionName]: Readonly<Record<string, NumberForm>> } = {
    general: { gaps_in: INT32, gaps_out: INT32, border_size: INT64 },
    decoration: {
        rounding: INT64,
        active_opacity: FLOAT,
        inactive_opacity: FLOAT,
        blur_size: INT64,
        blur_passes: INT64,
        shadow_range: INT64,
    },
    animations: { speed: FLOAT },
    input: { follow_mouse: INT64, sensitivity: FLOAT },
};

/** An animation line's duration is read as a float that must be above 0. */
export const DURATION_FORM: NumberForm = { whole: true, min: 1, max: FLOAT_MAX };

/**
 * A number as Hyprland can read it back: whole where it reads a whole
 * number, within the range it takes (clamped), a float too small for it 0.
 * Not a number at all: undefined.
 */
export function fitNumber(form: NumberForm, value: number): number | undefined {
    if (Number.isNaN(value)) return undefined;
    let fitted = Math.min(form.max, Math.max(form.min, value));
    if (form.whole) fitted = Math.round(fitted);
    else if (Math.abs(fitted) < FLOAT_MIN) fitted = 0;
    // Math.round gives -0 for -0.4; the text and JSON forms want 0.
    return fitted === 0 ? 0 : fitted;
}

/** A numeric field's value as Hyprland reads it; other fields unchanged. */
export function fitField(section: SectionName, field: string, value: FieldValue): FieldValue | undefined {
    const form = Object.hasOwn(NUMBER_FORMS[section], field) ? NUMBER_FORMS[section][field] : undefined;
    return form && typeof value === 'number' ? fitNumber(form, value) : value;
}

/** Reads one field; an installed theme may have left it out. */
export function fieldOf(settings: Settings, section: SectionName, field: string): FieldValue | undefined {
    return (settings[section] as unknown as Record<string, FieldValue | undefined> | undefined)?.[field];
}

export function setField(settings: Settings, section: SectionName, field: string, value: FieldValue): void {
    const fields = settings as unknown as Record<string, Record<string, FieldValue> | undefined>;
    // An installed theme may have left a whole section out.
    (fields[section] ??= {})[field] = value;
}

/**
 * The JSON form sent with a published theme: sections and fields in their
 * fixed order, whatever order the objects were built or merged in.
 */
export function settingsToJson(settings: Settings): string {
    const ordered: Record<string, Record<string, FieldValue>> = {};
    for (const section of Object.keys(FIELD_ORDER) as SectionName[]) {
        const fields: Record<string, FieldValue> = {};
        for (const field of FIELD_ORDER[section]) {
            const value = fieldOf(settings, section, field);
            if (value !== undefined) fields[field] = value;
        }
        ordered[section] = fields;
    }
    return JSON.stringify(ordered);
}
