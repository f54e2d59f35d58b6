import { describe, expect, it } from 'vitest';
import { heldModifiers, isModifierKey, keyName } from './key_names';

describe('key names', () => {
    it.each([
        [' ', 'space'],
        ['Enter', 'Return'],
        ['Escape', 'Escape'],
        ['Tab', 'Tab'],
        ['Delete', 'Delete'],
        ['Backspace', 'BackSpace'],
        ['ArrowLeft', 'left'],
        ['ArrowRight', 'right'],
        ['ArrowUp', 'up'],
        ['ArrowDown', 'down'],
        ['a', 'A'],
        ['d', 'D'],
        ['Q', 'Q'],
        ['1', '1'],
        ['!', '!'],
        ['é', 'É'],
        // One character outside the basic plane is still one character.
        ['\u{10428}', '\u{10400}'],
        ['F5', 'F5'],
        ['Home', 'Home'],
        ['PageDown', 'PageDown'],
        ['Dead', 'Dead'],
        ['AltGraph', 'AltGraph'],
        ['Unidentified', 'Unidentified'],
        ['  ', '  '],
    ])('%j is recorded as %j', (value, name) => {
        expect(keyName(value)).toBe(name);
    });

    it('counts only Shift, Control, Alt and Meta as modifier keys', () => {
        const modifiers = ['Shift', 'Control', 'Alt', 'Meta'];
        const others = ['AltGraph', 'CapsLock', 'OS', 'Super', 'Hyper', 'shift', 'Fn', 'a', ' '];
        expect(modifiers.filter(isModifierKey)).toEqual(modifiers);
        expect(others.filter(isModifierKey)).toEqual([]);
    });

    it.each([
        [{ metaKey: true, shiftKey: true, ctrlKey: true, altKey: true }, ['SUPER', 'SHIFT', 'CTRL', 'ALT']],
        [{ metaKey: false, shiftKey: false, ctrlKey: true, altKey: true }, ['CTRL', 'ALT']],
        [{ metaKey: true, shiftKey: false, ctrlKey: false, altKey: true }, ['SUPER', 'ALT']],
        [{ metaKey: false, shiftKey: true, ctrlKey: false, altKey: false }, ['SHIFT']],
        [{ metaKey: false, shiftKey: false, ctrlKey: false, altKey: false }, []],
    ])('held flags %o give %j', (flags, mods) => {
        expect(heldModifiers(flags)).toEqual(mods);
    });
});
