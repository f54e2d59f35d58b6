export type SectionId =
    | 'setup'
    | 'general'
    | 'decoration'
    | 'animations'
    | 'input'
    | 'monitors'
    | 'keybinds'
    | 'theme'
    | 'library';

export interface NavEntry {
    id: SectionId;
    label: string;
    /** An HTML character reference, drawn as markup. */
    icon: string;
}

export const NAV_ENTRIES: readonly NavEntry[] = [
    { id: 'setup', label: 'Setup', icon: '&#x1F3E0;' },
    { id: 'general', label: 'General', icon: '&#x2699;' },
    { id: 'decoration', label: 'Decoration', icon: '&#x2728;' },
    { id: 'animations', label: 'Animations', icon: '&#x25B6;' },
    { id: 'input', label: 'Input', icon: '&#x2328;' },
    { id: 'monitors', label: 'Monitors', icon: '&#x1F5B5;' },
    { id: 'keybinds', label: 'Keybinds', icon: '&#x2318;' },
    { id: 'theme', label: 'Theme Builder', icon: '&#x1F3A8;' },
    { id: 'library', label: 'Theme Library', icon: '&#x1F4DA;' },
];

export function labelOf(id: SectionId): string {
    return NAV_ENTRIES.find((entry) => entry.id === id)?.label ?? '';
}
