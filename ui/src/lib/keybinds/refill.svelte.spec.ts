import { flushSync } from 'svelte';
import { describe, expect, it, vi } from 'vitest';
import { FakeBridge } from '../../testing/fake_bridge';
import { KeybindsState } from './keybinds.svelte';

// Effects run only where modules are compiled as for the page; the default
// Node transform compiles runes in their server form, where effects never run.
function effectsRun(): boolean {
    const probe = $state({ n: 1 });
    let seen = 0;
    const stop = $effect.root(() => {
        $effect.pre(() => {
            seen = probe.n;
        });
    });
    flushSync();
    stop();
    return seen === 1;
}

// The page's pre-drawing effect, with a later one standing in for the drawing:
// a refill that ran after the drawing would let it see an empty list.
function page(start: string) {
    const state = new KeybindsState(new FakeBridge().backend(), vi.fn(), () => true);
    const view = $state({ section: start });
    const drawn: [string, number][] = [];
    const stop = $effect.root(() => {
        $effect.pre(() => state.refillWhenShown(view.section));
        $effect.pre(() => {
            drawn.push([view.section, state.filteredKeybinds.length]);
        });
    });
    flushSync();
    return { state, view, drawn, stop };
}

describe.runIf(effectsRun())('the refill rule as an effect', () => {
    it('fills on the first showing and never draws an empty list under the keybinds section', () => {
        const { state, view, drawn, stop } = page('setup');
        expect(state.keybindList).toEqual([]);
        view.section = 'keybinds';
        flushSync();
        expect(state.keybindList).toHaveLength(20);
        for (const kb of [...state.keybindList]) {
            state.deleteKeybind(kb.id);
            flushSync();
        }
        expect(state.keybindList.map((kb) => kb.id)).toEqual(Array.from({ length: 20 }, (_, i) => String(i + 1)));
        expect(drawn[0]).toEqual(['setup', 0]);
        expect(drawn.filter(([section, n]) => section === 'keybinds' && n === 0)).toEqual([]);
        expect(drawn.at(-1)).toEqual(['keybinds', 20]);
        stop();
    });

    it('leaves the list alone on other sections, and as it was when coming back', () => {
        const { state, view, stop } = page('keybinds');
        state.keybindSearch = 'focus';
        state.deleteKeybind('1');
        view.section = 'general';
        flushSync();
        state.keybindList = [];
        flushSync();
        expect(state.keybindList).toEqual([]);
        view.section = 'keybinds';
        flushSync();
        expect(state.keybindList).toHaveLength(20);
        expect(state.keybindSearch).toBe('focus');
        stop();
    });
});
