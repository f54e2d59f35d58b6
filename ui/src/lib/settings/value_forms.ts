// How values are written: in the configuration text, in the values sent to
// Hyprland, and beside the sliders.

import type { FieldValue } from './model';

/** Shortest decimal that reads back as the same double: 1, 0.9, -0.3. */
export function formatNumber(value: number): string {
    // ECMAScript's Number-to-String is exactly the shortest round-trip form,
    // and it writes -0 as "0".
    return String(value);
}

/** A field's value as text: numbers as above, booleans true/false, texts as held. */
export function valueText(value: FieldValue): string {
    if (typeof value === 'number') return formatNumber(value);
    if (typeof value === 'boolean') return value ? 'true' : 'false';
    return value;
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

/** An animation's duration: speed times factor, an exact half rounded up. */
export function animationDuration(speed: number, factor: number): number {
    // Math.round rounds halves towards positive infinity.
    return Math.round(speed * factor);
}

export const sliderText = {
    px: (value: number) => `${formatNumber(value)}px`,
    percent: (value: number) => `${Math.round(value * 100)}%`,
    plain: (value: number) => formatNumber(value),
    speed: (value: number) => `${value.toFixed(1)}x`,
    oneDecimal: (value: number) => value.toFixed(1),
} as const;

export type SliderTextForm = keyof typeof sliderText;
