import { describe, expect, it } from 'vitest';
import { cardDescription, installName, settingsItems, themeDetail } from './summary';

describe('detail summary', () => {
    it.each<[string, unknown, string[] | null]>([
        ['no settings', undefined, null],
        ['settings that are no object', 'fast', null],
        ['an empty settings object', {}, []],
        [
            'every value given',
            { general: { gaps_in: 4, gaps_out: 12, border_size: 3 }, decoration: { rounding: 8, blur_enabled: true } },
            ['Gaps: 4px / 12px', 'Border: 3px', 'Rounding: 8px', 'Blur: Enabled'],
        ],
        ['gaps_in 0 and no gaps_out', { general: { gaps_in: 0 } }, ['Gaps: 0px / 10px', 'Border: 2px']],
        [
            'every value 0',
            { general: { gaps_in: 0, gaps_out: 0, border_size: 0 }, decoration: { rounding: 0 } },
            ['Gaps: 0px / 0px', 'Border: 0px', 'Rounding: 0px', 'Blur: Disabled'],
        ],
        ['a value given as text falls back', { general: { border_size: '7' } }, ['Gaps: 5px / 10px', 'Border: 2px']],
        ['decoration without blur_enabled', { decoration: { rounding: 0 } }, ['Rounding: 0px', 'Blur: Disabled']],
        ['blur_enabled that is not true', { decoration: { blur_enabled: 'yes' } }, ['Rounding: 0px', 'Blur: Disabled']],
        ['a general section that is no object', { general: 5, decoration: {} }, ['Rounding: 0px', 'Blur: Disabled']],
    ])('%s', (_name, settings, items) => {
        expect(settingsItems(settings)).toEqual(items);
        expect(themeDetail({ settings }).settingsItems).toEqual(items);
    });

    it.each<[string, Record<string, unknown>, Partial<ReturnType<typeof themeDetail>>]>([
        [
            'an empty theme',
            {},
            { title: '', description: 'No description available', author: null, likes: 0, installs: 0 },
        ],
        [
            'a full theme',
            { name: 'Nord', description: 'Cool blues', author: { username: 'ola' }, likes: 12, installs: 340 },
            { title: 'Nord', description: 'Cool blues', author: 'ola', likes: 12, installs: 340 },
        ],
        ['an author without a user name', { author: {} }, { author: 'Unknown' }],
        ['an author with an empty user name', { author: { username: '' } }, { author: 'Unknown' }],
        ['an author that is no object', { author: 'ola' }, { author: 'Unknown' }],
        ['a null author', { author: null }, { author: null }],
        ['an empty description', { description: '' }, { description: 'No description available' }],
        ['counts given as text', { likes: '5', installs: null }, { likes: 0, installs: 0 }],
        ['a name that is no text', { name: 42 }, { title: '' }],
    ])('%s', (_name, theme, expected) => {
        expect(themeDetail(theme)).toMatchObject(expected);
    });

    it('falls back on the card and in the install message', () => {
        expect(cardDescription({})).toBe('No description');
        expect(cardDescription({ description: '' })).toBe('No description');
        expect(cardDescription({ description: 'Warm' })).toBe('Warm');
        expect(installName({})).toBe('Untitled');
        expect(installName({ name: 'Nord' })).toBe('Nord');
    });
});
