// The Theme Builder's two demo windows, styled from the model. Colours are
// used as the model holds them; a field that is missing (or not of its kind)
// leaves its property unset.

import { fieldOf, type SectionName, type Settings } from '../settings/model';
import { FIELD_KINDS, isOfKind } from './merge';

export type WindowStyle = Record<string, string>;

export interface PreviewStyles {
    active: WindowStyle;
    inactive: WindowStyle;
}

function read(settings: Settings, section: SectionName, field: string): string | undefined {
    const value = fieldOf(settings, section, field);
    return isOfKind(value, FIELD_KINDS[section][field]) ? String(value) : undefined;
}

function windowStyle(settings: Settings, borderColour: string, opacity: string, shadow: string | undefined) {
    const style: WindowStyle = {};
    const set = (property: string, value: string | undefined) => {
        if (value !== undefined) style[property] = value;
    };
    const rounding = read(settings, 'decoration', 'rounding');
    const border = read(settings, 'general', 'border_size');
    set('border-radius', rounding === undefined ? undefined : `${rounding}px`);
    if (border !== undefined) {
        style['border-width'] = `${border}px`;
        style['border-style'] = 'solid';
    }
    set('border-color', read(settings, 'general', borderColour));
    set('opacity', read(settings, 'decoration', opacity));
    set('box-shadow', shadow);
    return style;
}

function activeShadow(settings: Settings): string | undefined {
    const enabled = fieldOf(settings, 'decoration', 'shadow_enabled');
    if (enabled === false) return 'none';
    if (enabled !== true) return undefined;
    const range = read(settings, 'decoration', 'shadow_range');
    const colour = read(settings, 'decoration', 'shadow_color');
    return range === undefined || colour === undefined ? undefined : `0 0 ${range}px ${colour}`;
}

export function previewStyles(settings: Settings): PreviewStyles {
    return {
        active: windowStyle(settings, 'active_border_color', 'active_opacity', activeShadow(settings)),
        inactive: windowStyle(settings, 'inactive_border_color', 'inactive_opacity', 'none'),
    };
}

/** The style attribute's text. */
export function styleText(style: WindowStyle): string {
    return Object.entries(style)
        .map(([property, value]) => `${property}: ${value}`)
        .join('; ');
}
