import { describe, expect, it } from 'vitest';
import { bindLine } from './bind_lines';
import { categoryForDispatcher } from './describe';
import {
    blankForm,
    catalogRow,
    copyKeybind,
    defaultKeybinds,
    dispatcherCatalog,
    entryCategories,
    keybindCategories,
    modifierKeys,
} from './tables';

describe('the editor tables', () => {
    it('offers eighteen actions, ten with a parameter hint and only those', () => {
        expect(dispatcherCatalog).toHaveLength(18);
        expect(new Set(dispatcherCatalog.map((r) => r.value)).size).toBe(18);
        expect(dispatcherCatalog.filter((r) => r.hasParams)).toHaveLength(10);
        for (const row of dispatcherCatalog)
            expect([row.value, row.paramHint !== undefined]).toEqual([row.value, row.hasParams]);
        expect(catalogRow('fullscreen')?.paramHint).toBe('0=full, 1=maximize, 2=no gaps');
        expect(catalogRow('nope')).toBeUndefined();
    });

    it('has six tabs, and the dialog lists five categories without "all"', () => {
        expect(keybindCategories.map((c) => c.id)).toEqual([
            'all',
            'apps',
            'windows',
            'workspaces',
            'system',
            'custom',
        ]);
        expect(entryCategories.map((c) => c.label)).toEqual([
            'Applications',
            'Window Management',
            'Workspaces',
            'System',
            'Custom',
        ]);
        expect(modifierKeys).toEqual(['SUPER', 'SHIFT', 'CTRL', 'ALT']);
    });

    it('holds twenty defaults numbered 1 to 20 whose actions and categories agree with the catalogue', () => {
        expect(defaultKeybinds.map((kb) => kb.id)).toEqual(Array.from({ length: 20 }, (_, i) => String(i + 1)));
        for (const kb of defaultKeybinds) {
            const row = catalogRow(kb.dispatcher);
            expect(row, kb.id).toBeDefined();
            expect([kb.id, kb.params !== ''], 'params exactly where needed').toEqual([kb.id, row!.hasParams]);
            expect([kb.id, kb.category]).toEqual([kb.id, categoryForDispatcher(kb.dispatcher)]);
        }
        expect(defaultKeybinds.map(bindLine).slice(15, 17)).toEqual([
            'bind = SUPER SHIFT, 1, movetoworkspace, 1',
            'bind = SUPER SHIFT, 2, movetoworkspace, 2',
        ]);
    });

    it('cannot be changed through a copy or in place', () => {
        const copy = copyKeybind(defaultKeybinds[15]);
        copy.mods.push('ALT');
        copy.key = 'X';
        expect(defaultKeybinds[15].mods).toEqual(['SUPER', 'SHIFT']);
        expect(defaultKeybinds[15].key).toBe('1');
        expect(() => (defaultKeybinds[0] as { key: string }).key = 'Z').toThrow();
        expect(() => (defaultKeybinds[0].mods as string[]).push('ALT')).toThrow();
    });

    it('gives a fresh blank form each time', () => {
        const a = blankForm();
        a.mods.push('ALT');
        expect(blankForm()).toEqual({
            id: '',
            mods: ['SUPER'],
            key: '',
            dispatcher: 'exec',
            params: '',
            description: '',
            category: 'custom',
        });
    });
});
