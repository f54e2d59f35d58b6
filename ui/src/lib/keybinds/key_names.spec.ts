import { describe, expect, it } from 'vitest';
import { heldModifiers, isModifierKey, isSuperKey, keyName, RECORDABLE_KEY_NAMES, type KeyPress } from './key_names';

const press = (key: string, code: string, shiftKey = false, location = 0): KeyPress => ({ key, code, location, shiftKey });
const KEYPAD = 3;

// Key values and codes as WebKitGTK reports them for real X key presses (US
// layout), and the keysym name Hyprland looks up.
const CASES: [string, KeyPress, string | undefined][] = [
    ['a letter', press('q', 'KeyQ'), 'Q'],
    ['a letter with SHIFT', press('Q', 'KeyQ', true), 'Q'],
    ['a digit', press('1', 'Digit1'), '1'],
    ['SHIFT+1: the unshifted key', press('!', 'Digit1', true), '1'],
    ['SHIFT+comma', press('<', 'Comma', true), 'comma'],
    ['SHIFT+slash', press('?', 'Slash', true), 'slash'],
    ['comma', press(',', 'Comma'), 'comma'],
    ['period', press('.', 'Period'), 'period'],
    ['slash', press('/', 'Slash'), 'slash'],
    ['minus', press('-', 'Minus'), 'minus'],
    ['equal', press('=', 'Equal'), 'equal'],
    ['bracketleft', press('[', 'BracketLeft'), 'bracketleft'],
    ['bracketright', press(']', 'BracketRight'), 'bracketright'],
    ['semicolon', press(';', 'Semicolon'), 'semicolon'],
    ['apostrophe', press("'", 'Quote'), 'apostrophe'],
    ['backslash', press('\\', 'Backslash'), 'backslash'],
    ['grave', press('`', 'Backquote'), 'grave'],
    ['the key beside left Shift', press('<', 'IntlBackslash'), 'less'],
    ['space', press(' ', 'Space'), 'space'],
    ['Enter', press('Enter', 'Enter'), 'Return'],
    ['Backspace', press('Backspace', 'Backspace'), 'BackSpace'],
    ['Tab', press('Tab', 'Tab'), 'Tab'],
    ['Escape', press('Escape', 'Escape'), 'Escape'],
    ['Delete', press('Delete', 'Delete'), 'Delete'],
    ['Insert', press('Insert', 'Insert'), 'Insert'],
    ['Home', press('Home', 'Home'), 'Home'],
    ['End', press('End', 'End'), 'End'],
    ['PageUp', press('PageUp', 'PageUp'), 'Prior'],
    ['PageDown', press('PageDown', 'PageDown'), 'Next'],
    ['the left arrow', press('ArrowLeft', 'ArrowLeft'), 'left'],
    ['the down arrow', press('ArrowDown', 'ArrowDown'), 'down'],
    ['F1', press('F1', 'F1'), 'F1'],
    ['F12', press('F12', 'F12'), 'F12'],
    ['PrintScreen', press('PrintScreen', 'PrintScreen'), 'Print'],
    ['ContextMenu', press('ContextMenu', 'ContextMenu'), 'Menu'],
    ['CapsLock', press('CapsLock', 'CapsLock'), 'Caps_Lock'],
    ['NumLock', press('NumLock', 'NumLock'), 'Num_Lock'],
    ['ScrollLock', press('ScrollLock', 'ScrollLock'), 'Scroll_Lock'],
    ['Pause', press('Pause', 'Pause'), 'Pause'],
    ['volume up', press('AudioVolumeUp', 'AudioVolumeUp'), 'XF86AudioRaiseVolume'],
    ['volume down', press('AudioVolumeDown', 'AudioVolumeDown'), 'XF86AudioLowerVolume'],
    ['mute', press('AudioVolumeMute', 'AudioVolumeMute'), 'XF86AudioMute'],
    ['play', press('MediaPlay', 'MediaPlayPause'), 'XF86AudioPlay'],
    ['next track', press('MediaTrackNext', 'MediaTrackNext'), 'XF86AudioNext'],
    ['previous track', press('MediaTrackPrevious', 'MediaTrackPrevious'), 'XF86AudioPrev'],
    ['stop', press('MediaStop', 'MediaStop'), 'XF86AudioStop'],
    ['brightness up', press('BrightnessUp', 'Unidentified'), 'XF86MonBrightnessUp'],
    ['the calculator key', press('Unidentified', 'LaunchApp2'), 'XF86Calculator'],
    ['the mail key', press('Unidentified', 'LaunchMail'), 'XF86Mail'],
    ['the sleep key', press('Standby', 'Unidentified'), 'XF86Sleep'],
    ['keypad 5, Num Lock off', press('Unidentified', 'Numpad5', false, KEYPAD), 'KP_Begin'],
    ['keypad 1, Num Lock on', press('1', 'Numpad1', false, KEYPAD), 'KP_1'],
    ['keypad 1, Num Lock off', press('End', 'Numpad1', false, KEYPAD), 'KP_End'],
    ['keypad plus', press('+', 'NumpadAdd', false, KEYPAD), 'KP_Add'],
    ['keypad point', press('.', 'NumpadComma', false, KEYPAD), 'KP_Decimal'],
    ['keypad Enter', press('Enter', 'NumpadEnter', false, KEYPAD), 'KP_Enter'],
    // WebKitGTK gives this one no keypad location.
    ['keypad equal', press('=', 'NumpadEqual'), 'KP_Equal'],
    // Other layouts: the character the layout gives, its unshifted letter.
    ['a German umlaut', press('ü', 'BracketLeft'), 'udiaeresis'],
    ['a German umlaut with SHIFT', press('Ü', 'BracketLeft', true), 'udiaeresis'],
    ['German sharp s', press('ß', 'Minus'), 'ssharp'],
    ['German SHIFT+3', press('§', 'Digit3', true), '3'],
    ['French unshifted 1', press('&', 'Digit1'), 'ampersand'],
    ['a Cyrillic letter: its US key', press('й', 'KeyQ'), 'Q'],
    // Keys with no keysym name are refused.
    ['a dead key', press('Dead', 'BracketLeft'), undefined],
    ['an unidentified key', press('Unidentified', 'Unidentified'), undefined],
    ['a character of no table off the US keys', press('\u{10428}', 'Unidentified'), undefined],
    ['a value made up', press('Bogus', 'KeyQ'), undefined],
];

describe('key names', () => {
    it.each(CASES)('%s is recorded as %j', (_name, event, name) => {
        expect(keyName(event)).toBe(name);
    });

    it('lists every name the recorder writes, once, each fit for a bind line', () => {
        const written = CASES.map(([, event]) => keyName(event)).filter((name) => name !== undefined);
        for (const name of written) expect(RECORDABLE_KEY_NAMES).toContain(name);
        expect(new Set(RECORDABLE_KEY_NAMES).size).toBe(RECORDABLE_KEY_NAMES.length);
        for (const name of RECORDABLE_KEY_NAMES) expect(name).toMatch(/^[A-Za-z0-9_]+$/);
    });

    it('counts the modifier keys, Super among them, as no key of their own', () => {
        const modifiers = ['Shift', 'Control', 'Alt', 'Meta', 'Super', 'OS', 'Hyper', 'AltGraph'];
        const others = ['CapsLock', 'shift', 'Fn', 'a', ' ', 'NumLock'];
        expect(modifiers.filter(isModifierKey)).toEqual(modifiers);
        expect(others.filter(isModifierKey)).toEqual([]);
        expect(modifiers.filter(isSuperKey)).toEqual(['Meta', 'Super', 'OS']);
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
