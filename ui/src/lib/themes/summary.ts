// What a card and the detail dialog show of a theme, with the fallback of
// every field that may be missing.

import { isRecord, textOf, type Theme } from './types';

export interface ThemeDetail {
    title: string;
    description: string;
    /** The author line's name; null when the theme has no author at all. */
    author: string | null;
    likes: number;
    installs: number;
    /** The small items under "Settings"; null when the theme has no settings. */
    settingsItems: string[] | null;
}

export function themeTitle(theme: Theme): string {
    return textOf(theme.name);
}

export function cardDescription(theme: Theme): string {
    return textOf(theme.description) || 'No description';
}

/** The name in the install message; a theme may come without one. */
export function installName(theme: Theme): string {
    return textOf(theme.name) || 'Untitled';
}

const countOf = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

// Only a missing value shows the fallback: a theme without gaps says 0.
function pixels(section: Record<string, unknown>, field: string, fallback: number): number {
    const value = section[field];
    return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

export function settingsItems(settings: unknown): string[] | null {
    if (!isRecord(settings)) return null;
    const items: string[] = [];
    const { general, decoration } = settings;
    if (isRecord(general)) {
        items.push(`Gaps: ${pixels(general, 'gaps_in', 5)}px / ${pixels(general, 'gaps_out', 10)}px`);
        items.push(`Border: ${pixels(general, 'border_size', 2)}px`);
    }
    if (isRecord(decoration)) {
        items.push(`Rounding: ${pixels(decoration, 'rounding', 0)}px`);
        items.push(`Blur: ${decoration.blur_enabled === true ? 'Enabled' : 'Disabled'}`);
    }
    return items;
}

/** The author line's name: none without an author, "Unknown" without a user name. */
function authorOf(author: unknown): string | null {
    if (author === undefined || author === null) return null;
    return textOf(isRecord(author) ? author.username : undefined) || 'Unknown';
}

export function themeDetail(theme: Theme): ThemeDetail {
    return {
        title: themeTitle(theme),
        description: textOf(theme.description) || 'No description available',
        author: authorOf(theme.author),
        likes: countOf(theme.likes),
        installs: countOf(theme.installs),
        settingsItems: settingsItems(theme.settings),
    };
}
