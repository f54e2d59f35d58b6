// How values are written: in the configuration text, in the values sent to
// Hyprland, and beside the sliders.

import { DURATION_FORM, fitField, fitNumber, type FieldValue, type SectionName } from './model';

/**
 * A finite number in plain decimal text, never in exponent form: a whole
 * number exactly (1, 9223372036854774784), a fraction in the shortest form
 * that reads back as the same double (0.9, -0.3, 0.00000015).
 */
export function formatNumber(value: number): string {
    // BigInt gives every digit of a whole double, where String() would write
    // 2^60 as 1152921504606847000 and 1e21 as 1e+21; it writes -0 as "0".
    if (Number.isInteger(value)) return BigInt(value).toString();
    // ECMAScript's Number-to-String is the shortest round-trip form; below
    // 1e-6 it is written with an exponent, which is moved into the digits.
    const text = String(value);
    const e = text.indexOf('e');
    return e === -1 ? text : withoutExponent(text.slice(0, e), Number(text.slice(e + 1)));
}

function withoutExponent(mantissa: string, exponent: number): string {
    const sign = mantissa.startsWith('-') ? '-' : '';
    const unsigned = sign ? mantissa.slice(1) : mantissa;
    const point = unsigned.indexOf('.');
    const digits = unsigned.replace('.', '');
    const at = (point === -1 ? unsigned.length : point) + exponent;
    if (at <= 0) return `${sign}0.${'0'.repeat(-at)}${digits}`;
    if (at >= digits.length) return `${sign}${digits}${'0'.repeat(at - digits.length)}`;
    return `${sign}${digits.slice(0, at)}.${digits.slice(at)}`;
}

/** A field's value as text: numbers as above, booleans true/false, texts as held. */
export function valueText(value: FieldValue): string {
    if (typeof value === 'number') return formatNumber(value);
    if (typeof value === 'boolean') return value ? 'true' : 'false';
    return value;
}

/**
 * A field's value as written for Hyprland: a number fitted to what its
 * parser reads (whole, clamped); undefined for a number that is none.
 */
export function fieldText(section: SectionName, field: string, value: FieldValue): string | undefined {
    const fitted = fitField(section, field, value);
    return fitted === undefined ? undefined : valueText(fitted);
}

const HEX_PAIR = /^[0-9a-fA-F]{2}$/;

function channel(colour: string, at: number): number {
    const pair = colour.slice(at, at + 2);
    // A colour that is not #rrggbb gives 0 for each unreadable channel.
    return HEX_PAIR.test(pair) ? parseInt(pair, 16) : 0;
}

/**
 * "#7aa2f7" gives "rgba(122,162,247,1.0)"; the alpha is always 1.0. No blanks:
 * Hyprland reads a border colour as a gradient split at blanks.
 */
export function hexToRgba(colour: string): string {
    return `rgba(${channel(colour, 1)},${channel(colour, 3)},${channel(colour, 5)},1.0)`;
}

/**
 * An animation's duration: speed times factor, an exact half rounded up,
 * kept within what Hyprland reads (at least 1).
 */
export function animationDuration(speed: number, factor: number): number {
    // Math.round rounds halves towards positive infinity.
    return fitNumber(DURATION_FORM, speed * factor) ?? fitNumber(DURATION_FORM, factor)!;
}

export const sliderText = {
    px: (value: number) => `${formatNumber(value)}px`,
    percent: (value: number) => `${Math.round(value * 100)}%`,
    plain: (value: number) => formatNumber(value),
    speed: (value: number) => `${value.toFixed(1)}x`,
    oneDecimal: (value: number) => value.toFixed(1),
} as const;

export type SliderTextForm = keyof typeof sliderText;
