import type { CategoryFilter, Keybind } from './tables';

/**
 * The entries the page shows, in list order: the tab narrows by category,
 * then the search (lower-cased, not trimmed) looks at the description, key,
 * dispatcher and parameters only.
 */
export function filterKeybinds(list: readonly Keybind[], category: CategoryFilter, search: string): Keybind[] {
    let shown = category === 'all' ? [...list] : list.filter((kb) => kb.category === category);
    if (search !== '') {
        const needle = search.toLowerCase();
        shown = shown.filter((kb) =>
            [kb.description, kb.key, kb.dispatcher, kb.params].some((text) => text.toLowerCase().includes(needle)),
        );
    }
    return shown;
}

/** One more than the largest id, compared as numbers; "1" for an empty list. */
export function nextKeybindId(list: readonly Keybind[]): string {
    let largest = 0;
    for (const kb of list) {
        const n = Number(kb.id);
        if (Number.isFinite(n) && n > largest) largest = n;
    }
    return String(largest + 1);
}
