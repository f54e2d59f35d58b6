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
