import { describe, expect, it } from 'vitest';
import { animationDuration, formatNumber, hexToRgba, sliderText, valueText } from './value_forms';

describe('value forms', () => {
    it.each([
        [1, '1'],
        [0.9, '0.9'],
        [0.85, '0.85'],
        [-0.3, '-0.3'],
        [0, '0'],
        [-0, '0'],
        [60, '60'],
        [0.1 + 0.2, '0.30000000000000004'],
        // Never an exponent: whole numbers with every digit, small fractions spelt out.
        [1e21, '1000000000000000000000'],
        [2 ** 60, '1152921504606846976'],
        [-(2 ** 63), '-9223372036854775808'],
        [3.4028234663852886e38, '340282346638528859811704183484516925440'],
        [1.5e-7, '0.00000015'],
        [-1e-7, '-0.0000001'],
        [1.2345e-10, '0.00000000012345'],
        [5e-324, `0.${'0'.repeat(323)}5`],
    ])('writes %s as %s', (value, text) => {
        expect(formatNumber(value)).toBe(text);
        expect(Number(formatNumber(value))).toBe(value === 0 ? 0 : value);
    });

    it('writes booleans and texts as the configuration holds them', () => {
        expect([valueText(true), valueText(false), valueText('dwindle'), valueText(3)]).toEqual(['true', 'false', 'dwindle', '3']);
    });

    it.each([
        ['#000000', 'rgba(0,0,0,1.0)'],
        ['#FFFFFF', 'rgba(255,255,255,1.0)'],
        ['#7aa2f7', 'rgba(122,162,247,1.0)'],
        ['#3b4261', 'rgba(59,66,97,1.0)'],
        ['#1a1b26', 'rgba(26,27,38,1.0)'],
        ['#Ff0000', 'rgba(255,0,0,1.0)'],
        ['#00ff0080', 'rgba(0,255,0,1.0)'],
        ['#0g0000', 'rgba(0,0,0,1.0)'],
    ])('turns %s into %s', (colour, text) => {
        expect(hexToRgba(colour)).toBe(text);
    });

    const FACTORS = [7, 7, 10, 8, 7, 6];
    it.each([
        [0.1, [1, 1, 1, 1, 1, 1]],
        [0.5, [4, 4, 5, 4, 4, 3]],
        [1, [7, 7, 10, 8, 7, 6]],
        [1.5, [11, 11, 15, 12, 11, 9]],
        [2, [14, 14, 20, 16, 14, 12]],
    ])('gives speed %s the durations %j, halves rounded up', (speed, durations) => {
        expect(FACTORS.map((factor) => animationDuration(speed, factor))).toEqual(durations);
    });

    it.each([
        ['px', 5, '5px'],
        ['px', 60, '60px'],
        ['percent', 0.9, '90%'],
        ['percent', 0.85, '85%'],
        ['percent', 0.55, '55%'],
        ['plain', 8, '8'],
        ['speed', 1, '1.0x'],
        ['speed', 1.5, '1.5x'],
        ['oneDecimal', -0.5, '-0.5'],
        ['oneDecimal', 0, '0.0'],
        ['oneDecimal', -0.3, '-0.3'],
    ] as const)('shows a %s slider at %s as %s', (form, value, text) => {
        expect(sliderText[form](value)).toBe(text);
    });
});
