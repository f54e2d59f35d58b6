import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { generateConfigText, parseConfigText } from './config_text';
import { defaultSettings, type Settings } from './model';

const DEFAULT_TEXT = readFileSync(new URL('../../../../tests/fixtures/ui/default_hyprland.conf', import.meta.url), 'utf8');

function readBack(settings: Settings) {
    return [settings.general.gaps_in, settings.general.gaps_out, settings.general.border_size, settings.decoration.rounding];
}

/** The value of every "name = value" line, in line order. */
function valuesOf(text: string): string[] {
    return text
        .split('\n')
        .filter((line) => line.includes(' = ') && !line.includes('bezier'))
        .map((line) => line.slice(line.indexOf(' = ') + 3).replace(/^(windows|windowsOut|border|borderangle|fade|workspaces), 1, (\d+),.*$/, '$2'));
}

describe('generated configuration text', () => {
    it('matches the 890-character default file byte for byte', () => {
        const text = generateConfigText(defaultSettings());
        expect(text).toBe(DEFAULT_TEXT);
        expect(text.length).toBe(890);
        expect(text.split('\n').length - 1).toBe(48);
        expect(text).toMatch(/^[\x20-\x7e\n]*\}\n$/);
        expect(text).not.toMatch(/ \n/);
    });

    it('writes the 25 default values in line order', () => {
        expect(valuesOf(generateConfigText(defaultSettings()))).toEqual([
            '5', '10', '2', 'rgba(122,162,247,1.0)', 'rgba(59,66,97,1.0)', 'dwindle',
            '10', '1', '0.9', 'true', '8', '2', 'true', '15', 'rgba(26,27,38,1.0)',
            'true', '7', '7', '10', '8', '7', '6',
            'us', '1', '0',
        ]);
    });

    it('writes every field whatever its switch says, with changed values in their forms', () => {
        const s = defaultSettings();
        Object.assign(s.decoration, { blur_enabled: false, shadow_enabled: false, active_opacity: 0.85, blur_size: 12, shadow_color: '#ff0000' });
        Object.assign(s.animations, { enabled: false, speed: 1.5 });
        Object.assign(s.input, { sensitivity: -0.3, kb_layout: 'gb', follow_mouse: 3 });
        const lines = generateConfigText(s).split('\n');
        expect(lines).toContain('    active_opacity = 0.85');
        expect(lines).toContain('        enabled = false');
        expect(lines).toContain('        size = 12');
        expect(lines).toContain('        color = rgba(255,0,0,1.0)');
        expect(lines[31]).toBe('    enabled = false');
        expect(lines[33]).toBe('    bezier = myBezier, 0.05, 0.9, 0.1, 1.05');
        expect(lines.slice(35, 41)).toEqual([
            '    animation = windows, 1, 11, myBezier',
            '    animation = windowsOut, 1, 11, default, popin 80%',
            '    animation = border, 1, 15, default',
            '    animation = borderangle, 1, 12, default',
            '    animation = fade, 1, 11, default',
            '    animation = workspaces, 1, 9, default',
        ]);
        expect(lines.slice(44, 47)).toEqual(['    kb_layout = gb', '    follow_mouse = 3', '    sensitivity = -0.3']);
        expect(lines.length - 1).toBe(48);
    });

    it('does not change the model', () => {
        const s = defaultSettings();
        s.general.gaps_in = 12;
        const before = JSON.stringify(s);
        generateConfigText(s);
        expect(JSON.stringify(s)).toBe(before);
    });

    it('writes the default for a field an installed theme left out', () => {
        const s = defaultSettings();
        delete (s.general as Partial<Settings['general']>).gaps_in;
        expect(generateConfigText(s)).toBe(DEFAULT_TEXT);
    });
});

describe('reading a configuration text', () => {
    // Each case: text read into the defaults (5, 10, 2, 10), then the four values.
    it.each([
        ['gaps_in=3', [3, 10, 2, 10]],
        ['gaps_in = 3.7', [3, 10, 2, 10]],
        ['gaps_in = -2', [5, 10, 2, 10]],
        ['gaps_out = 5,10,5,10', [5, 5, 2, 10]],
        ['# gaps_in = 9', [5, 10, 2, 10]],
        ['   # gaps_in = 9', [5, 10, 2, 10]],
        ['gaps_in = 5 # inner gaps', [5, 10, 2, 10]],
        ['gaps_in = 12 # was 5', [12, 10, 2, 10]],
        ['gaps_in = 0007', [7, 10, 2, 10]],
        ['decoration:rounding = 4', [5, 10, 2, 4]],
        ['rounding_power = 2', [5, 10, 2, 10]],
        ['gaps_in = 8\r', [8, 10, 2, 10]],
        ['gaps_in = 8\r\ngaps_out = 9\r\n', [8, 9, 2, 10]],
        ['decoration {\n    rounding = 10\n}\nmisc {\n    rounding = 0\n}', [5, 10, 2, 0]],
        ['gaps_in = 60', [60, 10, 2, 10]],
        ['GAPS_IN = 3', [5, 10, 2, 10]],
        ['gaps_in = $gap', [5, 10, 2, 10]],
        ['gaps_in gaps_in = 4', [4, 10, 2, 10]],
        ['gaps_in\t=\t6', [6, 10, 2, 10]],
        ['gaps_in = 3 gaps_out = 4 border_size = 1 rounding = 2', [3, 4, 1, 2]],
        ['keyword general:border_size 4', [5, 10, 2, 10]],
        ['', [5, 10, 2, 10]],
        ['bind = SUPER, Q, exec, kitty', [5, 10, 2, 10]],
    ])('reads %j as %j', (text, expected) => {
        const s = defaultSettings();
        parseConfigText(text, s);
        expect(readBack(s)).toEqual(expected);
    });

    it('reads nothing but the four values', () => {
        const s = defaultSettings();
        parseConfigText('col.active_border = rgba(255, 0, 0, 1.0)\nactive_opacity = 0.5\nkb_layout = de\nenabled = false\nlayout = master', s);
        expect(s).toEqual(defaultSettings());
    });

    it.each([
        [0, 0, 0, 0],
        [12, 33, 7, 25],
        [50, 50, 10, 30],
        [60, 1, 999, 3],
    ])('reads generated text back to %i, %i, %i, %i', (gapsIn, gapsOut, border, rounding) => {
        const written = defaultSettings();
        Object.assign(written.general, { gaps_in: gapsIn, gaps_out: gapsOut, border_size: border });
        written.decoration.rounding = rounding;
        const read = defaultSettings();
        parseConfigText(generateConfigText(written), read);
        expect(readBack(read)).toEqual([gapsIn, gapsOut, border, rounding]);
    });

    // What a file says, what the page writes for it, and what reading that
    // back gives: always plain decimal text, within what Hyprland reads
    // (gaps are 32-bit ints, border and rounding 64-bit ones).
    const digits = (n: number) => '9'.repeat(n);
    const cases: [string, string, string][] = [
        ['gaps_in', '2147483647', '2147483647'],
        ['gaps_in', '2147483648', '2147483647'],
        ['gaps_in', '1000000000000000000000', '2147483647'],
        ['gaps_in', digits(309), '2147483647'],
        ['gaps_out', digits(400), '2147483647'],
        ['border_size', '9007199254740993', '9007199254740992'],
        ['border_size', digits(19), '9223372036854774784'],
        ['border_size', digits(20), '9223372036854774784'],
        ['rounding', '1000000000000000000000', '9223372036854774784'],
        ['rounding', digits(309), '9223372036854774784'],
        ['rounding', '123456789012', '123456789012'],
    ];
    const shortly = (value: string) => (value.length > 22 ? `${value.length} digits` : value);
    it.each(cases.map(([name, value, written]) => [name, shortly(value), written, value]))(
        'reads %s = %s, writes %s and reads that back unchanged',
        (name, _shown, written, value) => {
        const s = defaultSettings();
        parseConfigText(`${name} = ${value}`, s);
        const line = generateConfigText(s)
            .split('\n')
            .find((l) => l.trim().startsWith(`${name} = `))!;
        expect(line.trim()).toBe(`${name} = ${written}`);
        const again = defaultSettings();
        parseConfigText(line, again);
        expect(readBack(again)).toEqual(readBack(s));
        },
    );

    it('fills a section that an installed theme left out', () => {
        const s = defaultSettings();
        delete (s as Partial<Settings>).decoration;
        parseConfigText('rounding = 6', s);
        expect(s.decoration).toEqual({ rounding: 6 });
    });
});
