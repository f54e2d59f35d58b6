import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { bindLine, buildBindLines, isBindLine, replaceBindLines } from './bind_lines';
import { defaultKeybinds, type Keybind } from './tables';

const fixture = (name: string) =>
    readFileSync(new URL(`../../../../tests/fixtures/ui/${name}`, import.meta.url), 'utf8');
const FIXTURES = ['0ju1c3+hyprland.conf', '68mschmitt+hypr.conf'];

function entry(fields: Partial<Keybind>): Keybind {
    return {
        id: '1',
        mods: ['SUPER'],
        key: 'Q',
        dispatcher: 'killactive',
        params: '',
        description: 'x',
        category: 'custom',
        ...fields,
    };
}

const TWO = [
    entry({ key: 'Q', dispatcher: 'killactive' }),
    entry({ id: '2', key: 'T', dispatcher: 'exec', params: 'kitty' }),
];
const TWO_LINES = 'bind = SUPER, Q, killactive\nbind = SUPER, T, exec, kitty';

describe('bind lines', () => {
    it.each([
        ['default 1', defaultKeybinds[0], 'bind = SUPER, Return, exec, kitty'],
        ['default 2', defaultKeybinds[1], 'bind = SUPER, Q, killactive'],
        ['default 16', defaultKeybinds[15], 'bind = SUPER SHIFT, 1, movetoworkspace, 1'],
        ['no modifiers', entry({ mods: [], key: 'F5', dispatcher: 'pin' }), 'bind = , F5, pin'],
        ['Toggle Split through the layout', entry({ key: 'J', dispatcher: 'togglesplit' }), 'bind = SUPER, J, layoutmsg, togglesplit'],
        [
            'Toggle Split with params left from another action',
            entry({ key: 'J', dispatcher: 'togglesplit', params: 'kitty' }),
            'bind = SUPER, J, layoutmsg, togglesplit, kitty',
        ],
        ['params on an action without any', entry({ params: 'kitty' }), 'bind = SUPER, Q, killactive, kitty'],
        ['params of blanks, untrimmed', entry({ dispatcher: 'exec', params: '  ' }), 'bind = SUPER, Q, exec,   '],
        [
            'modifiers in chosen order',
            entry({ mods: ['ALT', 'CTRL', 'SUPER'], key: 'left', dispatcher: 'movewindow', params: 'l' }),
            'bind = ALT CTRL SUPER, left, movewindow, l',
        ],
    ])('%s', (_name, kb, line) => {
        expect(bindLine(kb)).toBe(line);
    });

    it('joins the whole list in order with no line end after the last', () => {
        const all = buildBindLines([...defaultKeybinds]);
        const lines = all.split('\n');
        expect(lines).toHaveLength(20);
        expect(all.endsWith('\n')).toBe(false);
        expect(lines[0]).toBe('bind = SUPER, Return, exec, kitty');
        expect(lines[19]).toBe('bind = SUPER SHIFT, 5, movetoworkspace, 5');
        expect(buildBindLines(TWO)).toBe(TWO_LINES);
        expect(buildBindLines([])).toBe('');
    });
});

describe('which lines count as bind lines', () => {
    it.each([
        ['bind = SUPER, Q, killactive', true],
        ['bind =', true],
        ['    bind = SUPER, Q, killactive', true],
        ['\tbind = SUPER, Q, killactive', true],
        ['bind = SUPER, Q, killactive\r', true],
        ['\u00a0bind = $mainMod, Q, exit', true],
        ['bind= SUPER, Q, killactive', false],
        ['bind=SUPER,Q,killactive', false],
        ['bind  = SUPER, Q, killactive', false],
        ['binde = , XF86AudioRaiseVolume, exec, wpctl', false],
        ['bindm = $mainMod, mouse:272, movewindow', false],
        ['# bind = SUPER, Q, killactive', false],
        ['Bind = SUPER, Q, killactive', false],
        ['$bind = SUPER', false],
        ['bind', false],
        ['', false],
        ['\r', false],
    ])('%j -> %s', (line, dropped) => {
        expect(isBindLine(line)).toBe(dropped);
    });
});

describe('the Apply All rewrite', () => {
    it('puts the block after two empty lines, and a rewrite of a rewrite changes only the bind lines', () => {
        const once = replaceBindLines('A\nB\n', TWO_LINES);
        expect(once.split('\n')).toEqual(['A', 'B', '', '', '# Keybinds', ...TWO_LINES.split('\n')]);
        expect(replaceBindLines(once, TWO_LINES)).toBe(once);
        const other = 'bind = SUPER, W, exit';
        expect(replaceBindLines(once, other)).toBe(`A\nB\n\n\n# Keybinds\n${other}`);
        expect(replaceBindLines(replaceBindLines(once, other), TWO_LINES)).toBe(once);
    });

    it.each([
        ['no final line end', 'A\nB'],
        ['a final line end', 'A\nB\n'],
        ['nothing', ''],
        ['CRLF line ends', 'A\r\nB\r\n'],
        ['a heading of its own above its binds', 'A\n\n# Keybinds\nbind = SUPER, Q, exit\n'],
    ])('a file with %s carries one heading however often it is rewritten', (_name, file) => {
        const once = replaceBindLines(file, TWO_LINES);
        let text = once;
        for (let i = 0; i < 5; i++) text = replaceBindLines(text, TWO_LINES);
        expect(text).toBe(once);
        expect(text.split('\n').filter((l) => l === '# Keybinds')).toHaveLength(1);
    });

    it('gives a file that earlier rewrites left with several headings one, and keeps the lines after them', () => {
        const piled = 'A\nB\n\n\n# Keybinds\n\n# Keybinds\n\n# Keybinds\nbind = SUPER, Q, exit\nexec-once = waybar';
        expect(replaceBindLines(piled, TWO_LINES)).toBe(`A\nB\n\nexec-once = waybar\n\n# Keybinds\n${TWO_LINES}`);
        // A heading indented or with a carriage return is the same heading; other comments stay.
        const kin = '  # Keybinds\r\n# Keybinds for media\n#Keybinds\n# keybinds';
        expect(replaceBindLines(kin, 'NEW')).toBe('# Keybinds for media\n#Keybinds\n# keybinds\n\n# Keybinds\nNEW');
    });

    it.each([
        ['without a final line end', 'A\nB', 'A\nB\n\n# Keybinds\n'],
        ['with a final line end', 'A\nB\n', 'A\nB\n\n\n# Keybinds\n'],
        ['empty', '', '\n\n# Keybinds\n'],
        ['holding only bind lines', 'bind = SUPER, Q, exit\nbind = SUPER, W, exit', '\n\n# Keybinds\n'],
    ])('a file %s', (_name, file, head) => {
        expect(replaceBindLines(file, TWO_LINES)).toBe(head + TWO_LINES);
    });

    it('drops indented bind lines and keeps near-misses, comments and blank lines as they were', () => {
        const file = [
            'general {',
            '    gaps_in = 5',
            '}',
            'bind = SUPER, Q, killactive',
            '  bind = SUPER, W, exec, firefox',
            '\tbind = SUPER, E, exec, nautilus',
            'bind=SUPER,R,exec,wofi',
            'bind  = SUPER, T, exec, kitty',
            'binde = , XF86AudioRaiseVolume, exec, wpctl set-volume @DEFAULT_AUDIO_SINK@ 5%+',
            '# bind = SUPER, Y, exec, foot',
            '   ',
            '',
            'decoration {  ',
            '}',
        ].join('\n');
        expect(replaceBindLines(file, 'NEW')).toBe(
            [
                'general {',
                '    gaps_in = 5',
                '}',
                'bind=SUPER,R,exec,wofi',
                'bind  = SUPER, T, exec, kitty',
                'binde = , XF86AudioRaiseVolume, exec, wpctl set-volume @DEFAULT_AUDIO_SINK@ 5%+',
                '# bind = SUPER, Y, exec, foot',
                '   ',
                '',
                'decoration {  ',
                '}',
                '',
                '# Keybinds',
                'NEW',
            ].join('\n'),
        );
    });

    it('keeps carriage returns of CRLF lines and drops CRLF bind lines', () => {
        const file = 'general {\r\n    gaps_in = 5\r\n}\r\nbind = SUPER, Q, killactive\r\nbinde = , F1, exec, x\r\n';
        expect(replaceBindLines(file, TWO_LINES)).toBe(
            'general {\r\n    gaps_in = 5\r\n}\r\nbinde = , F1, exec, x\r\n\n\n# Keybinds\n' + TWO_LINES,
        );
    });
});

describe('the rewrite on real configuration files', () => {
    // Stated apart from the code under test: optional white space, then "bind =".
    const BIND_LINE = /^\s*bind =/;
    const HEAD = '\n\n# Keybinds\n';

    function check(original: string) {
        const bindLines = buildBindLines([...defaultKeybinds]);
        const rewritten = replaceBindLines(original, bindLines);
        const at = rewritten.lastIndexOf(HEAD);
        const kept = rewritten.slice(0, at).split('\n');
        const originalLines = original.split('\n');
        const expectedKept = originalLines.filter((line) => !BIND_LINE.test(line));
        // Something was dropped and something kept, or the fixture proves nothing.
        expect(expectedKept.length).toBeLessThan(originalLines.length);
        expect(kept).toEqual(expectedKept);
        expect(rewritten.slice(at + HEAD.length)).toBe(bindLines);
        return rewritten;
    }

    it.each(FIXTURES)('%s keeps every other line byte for byte, in order', (name) => {
        const original = fixture(name);
        const rewritten = check(original);
        // The other bind flavours (bindm, bindle, bindel, bindl) survive untouched.
        const flavours = (text: string) => text.split('\n').filter((l) => /^\s*bind[a-z]+\s*=/.test(l));
        expect(flavours(rewritten)).toEqual(flavours(original));
        expect(flavours(original).length).toBeGreaterThan(0);
    });

    it.each(FIXTURES)('%s in CRLF form keeps its carriage returns', (name) => {
        const crlf = fixture(name).replace(/\n/g, '\r\n');
        const rewritten = check(crlf);
        const body = rewritten.slice(0, rewritten.lastIndexOf(HEAD));
        expect(body.split('\n').every((line, i, all) => i === all.length - 1 || line.endsWith('\r'))).toBe(true);
    });

    it.each(FIXTURES)('%s applied twice is the same file with the new bind lines', (name) => {
        const once = replaceBindLines(fixture(name), buildBindLines([...defaultKeybinds]));
        const twice = replaceBindLines(once, buildBindLines(TWO));
        expect(twice).toBe(once.slice(0, once.lastIndexOf(HEAD)) + HEAD + buildBindLines(TWO));
        const headings = (text: string) => text.split('\n').filter((l) => l === '# Keybinds').length;
        expect(headings(twice)).toBe(headings(once));
    });
});
