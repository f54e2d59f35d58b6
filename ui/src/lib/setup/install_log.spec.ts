import { describe, expect, it } from 'vitest';
import { appendLines, followsNewest } from './install_log';

const lines = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => `line ${from + i}`);

describe('appendLines', () => {
    it.each([
        ['into an empty box', [], 0, lines(1, 3), lines(1, 3), 0],
        ['up to the limit', lines(1, 48), 0, lines(49, 50), lines(1, 50), 0],
        ['one past the limit: the oldest goes', lines(1, 50), 0, lines(51, 51), lines(2, 51), 1],
        ['a batch longer than the box: only its tail', lines(1, 10), 0, lines(11, 1010), lines(961, 1010), 960],
        ['a batch that keeps part of the box', lines(31, 80), 30, lines(81, 100), lines(51, 100), 50],
        ['nothing added', lines(5, 9), 4, [], lines(5, 9), 4],
    ])('%s', (_what, shown, first, added, expected, expectedFirst) => {
        expect(appendLines(shown, first, added, 50)).toEqual({ lines: expected, first: expectedFirst });
    });

    it.each([
        ['the tail of a batch whose older lines were left out', lines(1, 50), 0, lines(1001, 1050), 950,
            lines(1001, 1050), 1000],
        ['after a box that held a few', lines(1, 3), 0, lines(61, 110), 57, lines(61, 110), 60],
    ])('%s', (_what, shown, first, added, skipped, expected, expectedFirst) => {
        expect(appendLines(shown, first, added, 50, skipped)).toEqual({ lines: expected, first: expectedFirst });
    });

    it('gives the same lines in batches, with or without left-out lines, as line by line', () => {
        const all = lines(1, 137);
        let oneByOne = { lines: [] as string[], first: 0 };
        for (const line of all) oneByOne = appendLines(oneByOne.lines, oneByOne.first, [line], 50);
        let batched = { lines: [] as string[], first: 0 };
        for (const part of [all.slice(0, 7), all.slice(7, 120), all.slice(120)])
            batched = appendLines(batched.lines, batched.first, part, 50);
        expect(batched).toEqual(oneByOne);
        expect(batched.first).toBe(87);
        // As the shell sends them to a listener of the last 50: the middle part's older lines left out.
        let skipping = appendLines([], 0, all.slice(0, 7), 50);
        skipping = appendLines(skipping.lines, skipping.first, all.slice(70, 120), 50, 63);
        skipping = appendLines(skipping.lines, skipping.first, all.slice(120), 50);
        expect(skipping).toEqual(oneByOne);
        expect(batched.lines[0]).toBe(`line ${batched.first + 1}`);
    });

    it('shows any payload as text', () => {
        expect(appendLines([], 0, [7, null, ''], 50).lines).toEqual(['7', 'null', '']);
    });
});

describe('followsNewest', () => {
    it.each([
        ['a box that does not scroll', 0, 300, 300, true],
        ['scrolled to its end', 700, 300, 1000, true],
        ['a pixel and a half short of it, from rounding', 698.5, 300, 1000, true],
        ['scrolled up by a line', 682, 300, 1000, false],
        ['at its top', 0, 300, 1000, false],
    ])('%s: %s', (_what, top, client, height, follows) => {
        expect(followsNewest(top, client, height)).toBe(follows);
    });
});
