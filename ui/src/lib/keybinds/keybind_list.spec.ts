import { describe, expect, it } from 'vitest';
import { filterKeybinds, nextKeybindId } from './keybind_list';
import { copyKeybind, defaultKeybinds, type CategoryFilter, type Keybind } from './tables';

const DEFAULTS = () => defaultKeybinds.map(copyKeybind);
const range = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => String(from + i));

describe('filtering', () => {
    it.each<[CategoryFilter, string, string[]]>([
        ['all', '', range(1, 20)],
        ['custom', '', []],
        ['apps', '', ['1', '5']],
        ['system', '', ['3']],
        ['all', 'ws', range(16, 20)],
        ['all', 'WS', range(16, 20)],
        ['all', 'Ws', range(16, 20)],
        // Modifiers, categories and action labels are not searched.
        ['all', 'super', []],
        ['all', 'shift', []],
        ['all', 'apps', []],
        ['all', 'Run Command', []],
        ['all', 'exec', ['1', '5']],
        ['all', 'run', ['5']],
        ['windows', 'focus', ['7', '8', '9', '10']],
        ['apps', 'ws', []],
        ['workspaces', '3', ['13', '18']],
        // Keys and parameters are searched as well.
        ['all', 'return', ['1']],
        ['all', 'LEFT', ['7']],
        ['all', 'kitty', ['1']],
        // Not trimmed: "move " matches descriptions only, not the dispatcher names.
        ['all', 'move ', range(16, 20)],
        ['all', ' ', range(1, 20)],
        ['all', 'zzz', []],
    ])('tab %s with search %j shows %j', (category, search, ids) => {
        expect(filterKeybinds(DEFAULTS(), category, search).map((kb) => kb.id)).toEqual(ids);
    });

    it('keeps list order, not id order, and leaves the list alone', () => {
        const list = DEFAULTS().reverse();
        const before = JSON.stringify(list);
        expect(filterKeybinds(list, 'windows', 'focus').map((kb) => kb.id)).toEqual(['10', '9', '8', '7']);
        const all = filterKeybinds(list, 'all', '');
        all.pop();
        expect(JSON.stringify(list)).toBe(before);
    });
});

describe('the next id', () => {
    const withIds = (...ids: string[]): Keybind[] => ids.map((id) => ({ ...copyKeybind(defaultKeybinds[0]), id }));

    it.each([
        [[], '1'],
        [range(1, 20), '21'],
        [['9', '10', '2'], '11'],
        [['100', '99'], '101'],
        [['3'], '4'],
        [['1', '7'], '8'],
    ])('after %j is %s', (ids, next) => {
        expect(nextKeybindId(withIds(...ids))).toBe(next);
    });
});
