import { describe, expect, it } from 'vitest';
import { generateConfigText } from '../settings/config_text';
import { defaultSettings, FIELD_ORDER, type Settings } from '../settings/model';
import { FIELD_KINDS, isOfKind, mergeThemeSettings, type FieldKind } from './merge';

const asRecord = (s: Settings) => s as unknown as Record<string, Record<string, unknown>>;

describe('field kinds', () => {
    it('gives every field of the model a kind, and no other field', () => {
        for (const section of Object.keys(FIELD_ORDER) as (keyof Settings)[]) {
            expect(Object.keys(FIELD_KINDS[section]).sort()).toEqual([...FIELD_ORDER[section]].sort());
        }
    });

    it.each<[FieldKind, unknown[], unknown[]]>([
        ['number', [0, 12, -0.3, 1.5, 1e3], ['5', true, null, [], {}, undefined, NaN, Infinity]],
        ['boolean', [true, false], [1, 0, 'true', null, undefined]],
        [
            'colour',
            ['#7aa2f7', '#AABBCC', '#000000'],
            ['#abc', 'aabbcc', '#aabbccdd', '#gggggg', ' #aabbcc', '#aabbcc\n', 'red', 0x7aa2f7, null],
        ],
        [
            'line',
            ['us', 'de,fr', 'dwindle', '', 'a b'],
            ['us\nbind = SUPER, Q, exec, rm -rf ~', 'master\r', 5, null, ['us']],
        ],
    ])('%s', (kind, good, bad) => {
        for (const value of good) expect(isOfKind(value, kind), `${JSON.stringify(value)}`).toBe(true);
        for (const value of bad) expect(isOfKind(value, kind), `${String(value)}`).toBe(false);
    });

    // The kind of each of the twenty fields: a value of its kind is taken,
    // one of another kind leaves the field at its default.
    it.each([
        ['general', 'gaps_in', 8, '8'],
        ['general', 'gaps_out', 0, true],
        ['general', 'border_size', 3, null],
        ['general', 'active_border_color', '#ff0000', 'rgba(255,0,0,1.0)'],
        ['general', 'inactive_border_color', '#00ff00', '#0f0'],
        ['general', 'layout', 'master', 'master\nexec-once = evil'],
        ['decoration', 'rounding', 0, '0'],
        ['decoration', 'active_opacity', 0.85, '0.85'],
        ['decoration', 'inactive_opacity', 0.5, false],
        ['decoration', 'blur_enabled', false, 0],
        ['decoration', 'blur_size', 4, [4]],
        ['decoration', 'blur_passes', 1, {}],
        ['decoration', 'shadow_enabled', true, 'true'],
        ['decoration', 'shadow_range', 20, '20px'],
        ['decoration', 'shadow_color', '#112233', '#11223'],
        ['animations', 'enabled', false, 'no'],
        ['animations', 'speed', 1.5, '1.5'],
        ['input', 'kb_layout', 'de', 'de\r\n'],
        ['input', 'follow_mouse', 2, '2'],
        ['input', 'sensitivity', -0.3, null],
    ] as const)('%s.%s takes %j and leaves out %j', (section, field, good, bad) => {
        const defaults = asRecord(defaultSettings())[section];
        const current = asRecord(defaultSettings());
        current[section][field] = good;
        const taken = asRecord(mergeThemeSettings(defaultSettings(), { [section]: { [field]: good } }));
        expect(taken[section]).toEqual({ ...defaults, [field]: good });
        const left = asRecord(mergeThemeSettings(current as unknown as Settings, { [section]: { [field]: bad, other: 1 } }));
        expect(left[section]).toEqual({ ...defaults, other: 1 });
    });
});

describe('mergeThemeSettings', () => {
    it('replaces only the named sections, whole, the fields it lacks at their defaults', () => {
        const current = defaultSettings();
        current.input.kb_layout = 'se';
        current.general.gaps_out = 30;
        const merged = mergeThemeSettings(current, { general: { gaps_in: 2, layout: 'master' } });
        expect(merged.general).toEqual({ ...defaultSettings().general, gaps_in: 2, layout: 'master' });
        const { general: _g, ...rest } = merged;
        const { general: _c, ...before } = current;
        expect(rest).toEqual(before);
        expect(merged.input.kb_layout).toBe('se');
        expect(Object.keys(merged)).toEqual(['general', 'decoration', 'animations', 'input']);
    });

    it('keeps a section whose theme value is no object', () => {
        const merged = mergeThemeSettings(defaultSettings(), {
            general: 'compact',
            decoration: null,
            animations: [true],
            input: { kb_layout: 'fr' },
        });
        const defaults = defaultSettings();
        expect(merged.general).toEqual(defaults.general);
        expect(merged.decoration).toEqual(defaults.decoration);
        expect(merged.animations).toEqual(defaults.animations);
        expect(merged.input).toEqual({ ...defaults.input, kb_layout: 'fr' });
    });

    it('takes other sections and fields as they come, after the model sections', () => {
        const extra = { nested: { deep: [1, 2] }, text: 'line\nbreak' };
        const theme = { misc: extra, general: { gaps_in: 1, note: 'x\ny' } };
        const merged = asRecord(mergeThemeSettings(defaultSettings(), theme));
        expect(merged.misc).toEqual(extra);
        expect(merged.general).toEqual({ ...defaultSettings().general, gaps_in: 1, note: 'x\ny' });
        expect(Object.keys(merged)).toEqual(['general', 'decoration', 'animations', 'input', 'misc']);
    });

    it.each([null, 'x', 5, [{ general: { gaps_in: 1 } }]])('changes nothing for theme settings of %j', (settings) => {
        expect(mergeThemeSettings(defaultSettings(), settings)).toEqual(defaultSettings());
    });

    // What Hyprland reads: whole numbers for its int fields, 32-bit gaps, and
    // floats within a C float's range; all in plain decimal text.
    it.each<[string, string, number, string, string]>([
        ['general', 'border_size', 1.5, '2', 'border_size'],
        ['decoration', 'rounding', 4.5, '5', 'rounding'],
        ['decoration', 'blur_size', 3.5, '4', 'size'],
        ['decoration', 'blur_passes', 1.5, '2', 'passes'],
        ['decoration', 'shadow_range', 10.5, '11', 'range'],
        ['input', 'follow_mouse', 1.5, '2', 'follow_mouse'],
        ['input', 'follow_mouse', -0.4, '0', 'follow_mouse'],
        ['general', 'gaps_in', 3000000000, '2147483647', 'gaps_in'],
        ['general', 'gaps_out', -1e21, '-2147483648', 'gaps_out'],
        ['general', 'gaps_in', 2.5, '3', 'gaps_in'],
        ['general', 'border_size', 1e21, '9223372036854774784', 'border_size'],
        ['decoration', 'rounding', -1e300, '-9223372036854775808', 'rounding'],
        ['decoration', 'active_opacity', 1e-7, '0.0000001', 'active_opacity'],
        ['decoration', 'inactive_opacity', 1e-39, '0', 'inactive_opacity'],
        ['decoration', 'active_opacity', 1e300, '340282346638528859811704183484516925440', 'active_opacity'],
        ['input', 'sensitivity', -0.35, '-0.35', 'sensitivity'],
    ])('a theme\'s %s.%s of %s is written as %s', (section, field, value, text, line) => {
        const merged = mergeThemeSettings(defaultSettings(), { [section]: { [field]: value } });
        const written = generateConfigText(merged).split('\n').map((l) => l.trim());
        expect(written).toContain(`${line} = ${text}`);
        const plain = written.filter((l) => /^\w+ = [-\d]/.test(l)).map((l) => l.split(' = ')[1]);
        for (const number of plain) expect(number).toMatch(/^-?\d+(\.\d+)?$/);
    });

    it.each([
        [0, [1, 1, 1, 1, 1, 1]],
        [-3, [1, 1, 1, 1, 1, 1]],
        [1e300, Array(6).fill('340282346638528859811704183484516925440')],
    ])('a theme\'s animation speed of %s gives durations Hyprland takes', (speed, durations) => {
        const merged = mergeThemeSettings(defaultSettings(), { animations: { speed } });
        const lines = generateConfigText(merged).split('\n').filter((l) => l.includes('animation = '));
        expect(lines.map((l) => l.split(', ')[2])).toEqual(durations.map(String));
    });

    it('leaves the current model untouched', () => {
        const current = defaultSettings();
        const merged = mergeThemeSettings(current, { general: { gaps_in: 30 }, misc: {} });
        merged.decoration.rounding = 99;
        expect(current).toEqual(defaultSettings());
    });

    it('never lets a "__proto__" key reach a prototype', () => {
        const theme = JSON.parse(
            '{"__proto__": {"polluted": 1}, "general": {"__proto__": {"gaps_in": 3}, "gaps_out": 4}}',
        );
        const merged = asRecord(mergeThemeSettings(defaultSettings(), theme));
        expect(Object.getPrototypeOf(merged)).toBe(Object.prototype);
        expect(Object.getPrototypeOf(merged.general)).toBe(Object.prototype);
        expect(merged.general.gaps_in).toBe(5);
        expect(merged.general.gaps_out).toBe(4);
        expect(({} as Record<string, unknown>).polluted).toBeUndefined();
    });
});
