import type { ModifierName } from './tables';

// Hyprland looks a bind's key up with libxkbcommon's xkb_keysym_from_name
// (ignoring case), and a bind with SHIFT matches the key's unshifted keysym.
// So the recorder writes keysym names, never the web view's key values:
// "comma" for ",", "Prior" for PageUp, "1" for SHIFT+1. The hyprland tests
// check every name below against libxkbcommon and Hyprland's own parser.

/** The key values that only hold a modifier; pressing one alone records nothing. */
export const MODIFIER_KEY_VALUES: readonly string[] = ['Shift', 'Control', 'Alt', 'Meta', 'Super', 'OS', 'Hyper', 'AltGraph'];

/**
 * The key values of the Super key. WebKitGTK reports the Super key as
 * "Super" (code "OSLeft") and never sets metaKey for it: the flag follows
 * GDK's Meta modifier only. So SUPER is taken from the key itself while held.
 */
export const SUPER_KEY_VALUES: readonly string[] = ['Super', 'Meta', 'OS'];

export function isModifierKey(value: string): boolean {
    return MODIFIER_KEY_VALUES.includes(value);
}

export function isSuperKey(value: string): boolean {
    return SUPER_KEY_VALUES.includes(value);
}

/** Keys with a name of their own: web key value → keysym name. */
const NAMED_KEYS: Readonly<Record<string, string>> = {
    Enter: 'Return',
    Tab: 'Tab',
    Escape: 'Escape',
    Backspace: 'BackSpace',
    Delete: 'Delete',
    Insert: 'Insert',
    Home: 'Home',
    End: 'End',
    PageUp: 'Prior',
    PageDown: 'Next',
    ArrowLeft: 'left',
    ArrowRight: 'right',
    ArrowUp: 'up',
    ArrowDown: 'down',
    PrintScreen: 'Print',
    ContextMenu: 'Menu',
    CapsLock: 'Caps_Lock',
    NumLock: 'Num_Lock',
    ScrollLock: 'Scroll_Lock',
    Pause: 'Pause',
    Clear: 'Clear',
    Help: 'Help',
    Select: 'Select',
    Execute: 'Execute',
    Find: 'Find',
    Undo: 'Undo',
    Redo: 'Redo',
    Cancel: 'Cancel',
    AudioVolumeUp: 'XF86AudioRaiseVolume',
    AudioVolumeDown: 'XF86AudioLowerVolume',
    AudioVolumeMute: 'XF86AudioMute',
    MicrophoneVolumeMute: 'XF86AudioMicMute',
    MediaPlay: 'XF86AudioPlay',
    MediaPlayPause: 'XF86AudioPlay',
    MediaPause: 'XF86AudioPause',
    MediaStop: 'XF86AudioStop',
    MediaTrackNext: 'XF86AudioNext',
    MediaTrackPrevious: 'XF86AudioPrev',
    MediaRecord: 'XF86AudioRecord',
    MediaRewind: 'XF86AudioRewind',
    MediaFastForward: 'XF86AudioForward',
    BrightnessUp: 'XF86MonBrightnessUp',
    BrightnessDown: 'XF86MonBrightnessDown',
    BrowserBack: 'XF86Back',
    BrowserForward: 'XF86Forward',
    BrowserRefresh: 'XF86Reload',
    BrowserStop: 'XF86Stop',
    BrowserSearch: 'XF86Search',
    BrowserFavorites: 'XF86Favorites',
    BrowserHome: 'XF86HomePage',
    LaunchMail: 'XF86Mail',
    LaunchCalculator: 'XF86Calculator',
    LaunchMyComputer: 'XF86MyComputer',
    Eject: 'XF86Eject',
    PowerOff: 'XF86PowerOff',
    // WebKitGTK's value for the XF86Sleep key.
    Standby: 'XF86Sleep',
    WakeUp: 'XF86WakeUp',
    Copy: 'XF86Copy',
    Cut: 'XF86Cut',
    Paste: 'XF86Paste',
    ZoomIn: 'XF86ZoomIn',
    ZoomOut: 'XF86ZoomOut',
};

/** Keys on the numeric keypad, by the value they gave (Num Lock on or off). */
const KEYPAD_KEYS: Readonly<Record<string, string>> = {
    ...Object.fromEntries([...'0123456789'].map((digit) => [digit, `KP_${digit}`])),
    '+': 'KP_Add',
    '-': 'KP_Subtract',
    '*': 'KP_Multiply',
    '/': 'KP_Divide',
    '.': 'KP_Decimal',
    ',': 'KP_Separator',
    '=': 'KP_Equal',
    ' ': 'KP_Space',
    Tab: 'KP_Tab',
    Enter: 'KP_Enter',
    Home: 'KP_Home',
    End: 'KP_End',
    PageUp: 'KP_Prior',
    PageDown: 'KP_Next',
    ArrowLeft: 'KP_Left',
    ArrowUp: 'KP_Up',
    ArrowRight: 'KP_Right',
    ArrowDown: 'KP_Down',
    Insert: 'KP_Insert',
    Delete: 'KP_Delete',
    Clear: 'KP_Begin',
};

/** Keys the web view calls "Unidentified", by their physical key. */
const UNIDENTIFIED_BY_CODE: Readonly<Record<string, string>> = {
    // The keypad's 5 with Num Lock off.
    Numpad5: 'KP_Begin',
    LaunchApp1: 'XF86MyComputer',
    LaunchApp2: 'XF86Calculator',
    LaunchMail: 'XF86Mail',
};

/** Characters with a keysym name of their own: ASCII punctuation and Latin-1. */
const CHARACTER_KEYS: Readonly<Record<string, string>> = {
    ' ': 'space',
    '!': 'exclam',
    '"': 'quotedbl',
    '#': 'numbersign',
    $: 'dollar',
    '%': 'percent',
    '&': 'ampersand',
    "'": 'apostrophe',
    '(': 'parenleft',
    ')': 'parenright',
    '*': 'asterisk',
    '+': 'plus',
    ',': 'comma',
    '-': 'minus',
    '.': 'period',
    '/': 'slash',
    ':': 'colon',
    ';': 'semicolon',
    '<': 'less',
    '=': 'equal',
    '>': 'greater',
    '?': 'question',
    '@': 'at',
    '[': 'bracketleft',
    '\\': 'backslash',
    ']': 'bracketright',
    '^': 'asciicircum',
    _: 'underscore',
    '`': 'grave',
    '{': 'braceleft',
    '|': 'bar',
    '}': 'braceright',
    '~': 'asciitilde',
    // Latin-1, whose keysyms are the code points; letters in lower case.
    '¡': 'exclamdown',
    '¢': 'cent',
    '£': 'sterling',
    '¤': 'currency',
    '¥': 'yen',
    '¦': 'brokenbar',
    '§': 'section',
    '¨': 'diaeresis',
    '©': 'copyright',
    ª: 'ordfeminine',
    '«': 'guillemotleft',
    '¬': 'notsign',
    '®': 'registered',
    '¯': 'macron',
    '°': 'degree',
    '±': 'plusminus',
    '²': 'twosuperior',
    '³': 'threesuperior',
    '´': 'acute',
    µ: 'mu',
    '¶': 'paragraph',
    '·': 'periodcentered',
    '¸': 'cedilla',
    '¹': 'onesuperior',
    º: 'masculine',
    '»': 'guillemotright',
    '¼': 'onequarter',
    '½': 'onehalf',
    '¾': 'threequarters',
    '¿': 'questiondown',
    '×': 'multiply',
    ß: 'ssharp',
    à: 'agrave',
    á: 'aacute',
    â: 'acircumflex',
    ã: 'atilde',
    ä: 'adiaeresis',
    å: 'aring',
    æ: 'ae',
    ç: 'ccedilla',
    è: 'egrave',
    é: 'eacute',
    ê: 'ecircumflex',
    ë: 'ediaeresis',
    ì: 'igrave',
    í: 'iacute',
    î: 'icircumflex',
    ï: 'idiaeresis',
    ð: 'eth',
    ñ: 'ntilde',
    ò: 'ograve',
    ó: 'oacute',
    ô: 'ocircumflex',
    õ: 'otilde',
    ö: 'odiaeresis',
    '÷': 'division',
    ø: 'oslash',
    ù: 'ugrave',
    ú: 'uacute',
    û: 'ucircumflex',
    ü: 'udiaeresis',
    ý: 'yacute',
    þ: 'thorn',
    ÿ: 'ydiaeresis',
};

const LETTERS = [...'ABCDEFGHIJKLMNOPQRSTUVWXYZ'];
const DIGITS = [...'0123456789'];

/**
 * The unshifted key of a US keyboard at each physical key: what a bind with
 * SHIFT names when the shifted character would mislead ("!" for SHIFT+1),
 * and the name of a character that has none of its own.
 */
const US_KEYS: Readonly<Record<string, string>> = {
    ...Object.fromEntries(LETTERS.map((letter) => [`Key${letter}`, letter])),
    ...Object.fromEntries(DIGITS.map((digit) => [`Digit${digit}`, digit])),
    Minus: 'minus',
    Equal: 'equal',
    BracketLeft: 'bracketleft',
    BracketRight: 'bracketright',
    Backslash: 'backslash',
    Semicolon: 'semicolon',
    Quote: 'apostrophe',
    Backquote: 'grave',
    Comma: 'comma',
    Period: 'period',
    Slash: 'slash',
    IntlBackslash: 'less',
    Space: 'space',
};

/** The function keys the web view names, F1 to F24. */
const FUNCTION_KEYS = Array.from({ length: 24 }, (_, i) => `F${i + 1}`);

/** Every name the recorder can write; each resolves with xkb_keysym_from_name. */
export const RECORDABLE_KEY_NAMES: readonly string[] = [
    ...new Set([
        ...LETTERS,
        ...DIGITS,
        ...Object.values(CHARACTER_KEYS),
        ...Object.values(US_KEYS),
        ...Object.values(NAMED_KEYS),
        ...FUNCTION_KEYS,
        ...Object.values(KEYPAD_KEYS),
        ...Object.values(UNIDENTIFIED_BY_CODE),
    ]),
];

/** What the recorder reads of a key press. */
export interface KeyPress {
    /** The key value, after the layout and the held Shift. */
    key: string;
    /** The physical key, named after its place on a US keyboard. */
    code: string;
    /** 3 on the numeric keypad. */
    location: number;
    shiftKey: boolean;
}

const KEYPAD_LOCATION = 3;
const own = (table: Readonly<Record<string, string>>, key: string) => (Object.hasOwn(table, key) ? table[key] : undefined);

function characterName(char: string, press: KeyPress): string | undefined {
    const lower = char.toLowerCase();
    if (lower !== char.toUpperCase()) {
        // A letter: its lower case is its unshifted key on any layout.
        if (/^[a-z]$/.test(lower)) return lower.toUpperCase();
        return own(CHARACTER_KEYS, lower) ?? own(US_KEYS, press.code);
    }
    // With SHIFT held the character is the shifted one: name the key under it.
    if (press.shiftKey) {
        const unshifted = own(US_KEYS, press.code);
        if (unshifted !== undefined) return unshifted;
    }
    if (/^[0-9]$/.test(char)) return char;
    return own(CHARACTER_KEYS, char) ?? own(US_KEYS, press.code);
}

/**
 * The keysym name a key press is written as, or undefined for a key that has
 * none (a dead key, a key the web view cannot identify): that key cannot be
 * bound. Modifier keys are not named here.
 */
export function keyName(press: KeyPress): string | undefined {
    const { key, code } = press;
    if (press.location === KEYPAD_LOCATION || code.startsWith('Numpad')) {
        return own(KEYPAD_KEYS, key) ?? (key === 'Unidentified' ? own(UNIDENTIFIED_BY_CODE, code) : undefined);
    }
    const named = own(NAMED_KEYS, key);
    if (named !== undefined) return named;
    if (FUNCTION_KEYS.includes(key)) return key;
    // One character, counted by code point so that a character outside the
    // basic plane is not taken for a name.
    if ([...key].length === 1) return characterName(key, press);
    if (key === 'Unidentified') return own(UNIDENTIFIED_BY_CODE, code);
    return undefined;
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
