import type { ModifierName } from './tables';

/** The key values that only hold a modifier; pressing one alone records nothing. */
export const MODIFIER_KEY_VALUES: readonly string[] = ['Shift', 'Control', 'Alt', 'Meta'];

export function isModifierKey(value: string): boolean {
    return MODIFIER_KEY_VALUES.includes(value);
}

/** The name a keyboard event's key value is written as; the first rule that fits decides. */
export function keyName(value: string): string {
    if (value === ' ') return 'space';
    if (value === 'Enter') return 'Return';
    if (value === 'Escape' || value === 'Tab' || value === 'Delete') return value;
    if (value === 'Backspace') return 'BackSpace';
    if (value.startsWith('Arrow')) return value.slice('Arrow'.length).toLowerCase();
    // One character, counted by code point so that a character outside the
    // basic plane is not taken for a name.
    if ([...value].length === 1) return value.toUpperCase();
    return value;
}

export interface ModifierFlags {
    metaKey: boolean;
    shiftKey: boolean;
    ctrlKey: boolean;
    altKey: boolean;
}

/** The modifiers held during a key press, always in this order. */
export function heldModifiers(flags: ModifierFlags): ModifierName[] {
    const held: ModifierName[] = [];
    if (flags.metaKey) held.push('SUPER');
    if (flags.shiftKey) held.push('SHIFT');
    if (flags.ctrlKey) held.push('CTRL');
    if (flags.altKey) held.push('ALT');
    return held;
}
