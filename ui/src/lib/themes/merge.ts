// Merging an installed theme's settings into the model: every section the
// theme names is replaced whole; within the model's own sections a field is
// taken only when its value is of the field's kind, and a field the theme
// leaves out or sends of another kind has its default.

import { defaultSettings, fitField, type FieldValue, type SectionName, type Settings } from '../settings/model';
import { isRecord } from './types';

export type FieldKind = 'number' | 'boolean' | 'colour' | 'line';

export const FIELD_KINDS: { [S in SectionName]: Record<string, FieldKind> } = {
    general: {
        gaps_in: 'number',
        gaps_out: 'number',
        border_size: 'number',
        active_border_color: 'colour',
        inactive_border_color: 'colour',
        layout: 'line',
    },
    decoration: {
        rounding: 'number',
        active_opacity: 'number',
        inactive_opacity: 'number',
        blur_enabled: 'boolean',
        blur_size: 'number',
        blur_passes: 'number',
        shadow_enabled: 'boolean',
        shadow_range: 'number',
        shadow_color: 'colour',
    },
    animations: {
        enabled: 'boolean',
        speed: 'number',
    },
    input: {
        kb_layout: 'line',
        follow_mouse: 'number',
        sensitivity: 'number',
    },
};

const COLOUR = /^#[0-9a-fA-F]{6}$/;

export function isOfKind(value: unknown, kind: FieldKind): boolean {
    switch (kind) {
        case 'number':
            return typeof value === 'number' && Number.isFinite(value);
        case 'boolean':
            return typeof value === 'boolean';
        case 'colour':
            return typeof value === 'string' && COLOUR.test(value);
        case 'line':
            // A line break would end the configuration line early.
            return typeof value === 'string' && !/[\r\n]/.test(value);
    }
}

const hasOwn = (object: object, key: string) => Object.prototype.hasOwnProperty.call(object, key);

function isModelSection(name: string): name is SectionName {
    return hasOwn(FIELD_KINDS, name);
}

const DEFAULTS = defaultSettings() as unknown as Record<SectionName, Record<string, unknown>>;

// Built with Object.fromEntries so a key such as "__proto__" stays a plain
// field and never reaches a prototype. The defaults come first, so the model
// is whole and the pages have nothing to fill in.
function themeSection(section: SectionName, value: Record<string, unknown>): Record<string, unknown> {
    const kinds = FIELD_KINDS[section];
    const taken = Object.entries(value)
        .filter(([field, v]) => !hasOwn(kinds, field) || isOfKind(v, kinds[field]))
        // A number goes in as Hyprland reads it: 1.5 for a border gives 2.
        .map(([field, v]) => [field, hasOwn(kinds, field) ? fitField(section, field, v as FieldValue) : v]);
    return Object.fromEntries([...Object.entries(DEFAULTS[section]), ...taken]);
}

/**
 * The model with every section the theme names replaced by the theme's, its
 * missing fields at their defaults. Sections the theme does not name stay; a
 * section value that is not an object counts as absent; sections the model
 * lacks are added as they come. The current model is not changed.
 */
export function mergeThemeSettings(current: Settings, themeSettings: unknown): Settings {
    const model = current as unknown as Record<string, unknown>;
    const copy = (value: unknown) => (isRecord(value) ? { ...value } : value);
    const merged = new Map<string, unknown>(Object.entries(model).map(([name, value]) => [name, copy(value)]));
    if (isRecord(themeSettings)) {
        for (const [name, value] of Object.entries(themeSettings)) {
            if (!isModelSection(name)) merged.set(name, value);
            else if (isRecord(value)) merged.set(name, themeSection(name, value));
        }
    }
    return Object.fromEntries(merged) as unknown as Settings;
}
