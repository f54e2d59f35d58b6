import { describe, expect, it } from 'vitest';
import { categoryForDispatcher, describeKeybind } from './describe';
import { dispatcherCatalog } from './tables';

describe('automatic description', () => {
    it.each([
        ['exec', 'wofi --show drun', 'Run wofi'],
        ['exec', 'kitty', 'Run kitty'],
        ['exec', '', 'Run '],
        ['exec', ' kitty', 'Run '],
        ['exec', 'a\tb c', 'Run a\tb'],
        ['workspace', '3', 'Workspace 3'],
        ['workspace', '', 'Workspace '],
        ['movetoworkspace', '2', 'Move to WS 2'],
        ['movefocus', 'l', 'Focus Left'],
        ['movefocus', 'r', 'Focus Right'],
        ['movefocus', 'u', 'Focus Up'],
        ['movefocus', 'd', 'Focus Down'],
        ['movefocus', 'left', 'Focus left'],
        ['movefocus', 'L', 'Focus L'],
        ['movefocus', 'l ', 'Focus l '],
        ['movefocus', 'toString', 'Focus toString'],
        ['movetoworkspacesilent', '3', 'Move to Workspace (Silent)'],
        ['killactive', 'kitty', 'Close Window'],
        ['fullscreen', '0', 'Toggle Fullscreen'],
        ['focusmonitor', '+1', 'Focus Monitor'],
        ['forcerendererreload', '', 'Reload Renderer'],
    ])('%s with %j is described as %j', (dispatcher, params, text) => {
        expect(describeKeybind(dispatcher, params)).toBe(text);
    });

    it('falls back to the label for every other action of the catalogue', () => {
        const special = ['exec', 'workspace', 'movetoworkspace', 'movefocus'];
        for (const row of dispatcherCatalog.filter((r) => !special.includes(r.value)))
            expect(describeKeybind(row.value, 'x y')).toBe(row.label);
    });
});

describe('automatic category', () => {
    const GROUPS: Record<string, string[]> = {
        apps: ['exec'],
        workspaces: ['workspace', 'movetoworkspace', 'movetoworkspacesilent'],
        windows: [
            'killactive',
            'togglefloating',
            'fullscreen',
            'movefocus',
            'movewindow',
            'resizeactive',
            'togglesplit',
            'pseudo',
            'pin',
            'cyclenext',
        ],
        system: ['exit', 'forcerendererreload'],
        custom: ['focusmonitor', 'movecurrentworkspacetomonitor'],
    };

    it('sorts every action of the catalogue into exactly one group', () => {
        const grouped = Object.values(GROUPS).flat();
        expect([...grouped].sort()).toEqual(dispatcherCatalog.map((r) => r.value).sort());
        for (const [category, dispatchers] of Object.entries(GROUPS))
            for (const d of dispatchers) expect([d, categoryForDispatcher(d)]).toEqual([d, category]);
    });

    it.each(['', 'constructor', 'toString', 'EXEC', 'bindm'])('gives "custom" to %j', (d) => {
        expect(categoryForDispatcher(d)).toBe('custom');
    });
});
