import { describe, expect, it, vi } from 'vitest';
import { NAV_ENTRIES } from './navigation';
import { Navigation } from './navigation.svelte';

describe('navigation', () => {
    it('lists the nine entries in sidebar order with their icons', () => {
        expect(NAV_ENTRIES.map((e) => [e.id, e.label, e.icon])).toEqual([
            ['setup', 'Setup', '&#x1F3E0;'],
            ['general', 'General', '&#x2699;'],
            ['decoration', 'Decoration', '&#x2728;'],
            ['animations', 'Animations', '&#x25B6;'],
            ['input', 'Input', '&#x2328;'],
            ['monitors', 'Monitors', '&#x1F5B5;'],
            ['keybinds', 'Keybinds', '&#x2318;'],
            ['theme', 'Theme Builder', '&#x1F3A8;'],
            ['library', 'Theme Library', '&#x1F4DA;'],
        ]);
    });

    it('starts on Setup and titles the header after each chosen entry', () => {
        const nav = new Navigation(() => {});
        expect(nav.title).toBe('Setup');
        for (const entry of [...NAV_ENTRIES].reverse()) {
            nav.select(entry.id);
            expect(nav.activeSection).toBe(entry.id);
            expect(nav.title).toBe(entry.label);
        }
    });

    it('reloads the library on every click, also while it is shown, and on no other entry', () => {
        const loadThemes = vi.fn();
        const nav = new Navigation(loadThemes);
        for (const entry of NAV_ENTRIES) if (entry.id !== 'library') nav.select(entry.id);
        expect(loadThemes).not.toHaveBeenCalled();
        nav.select('library');
        nav.select('library');
        nav.select('library');
        expect(loadThemes).toHaveBeenCalledTimes(3);
        expect(nav.title).toBe('Theme Library');
    });
});
