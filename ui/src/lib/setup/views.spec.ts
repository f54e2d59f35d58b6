import { describe, expect, it } from 'vitest';
import type { SystemInfo } from '../commands';
import { SYSTEM_INFO } from '../../testing/fake_bridge';
import {
    dialogEndButtons,
    dialogView,
    distroIcon,
    endButtons,
    failureLines,
    panelView,
    quickAction,
    showsBuildCard,
    versionText,
    type InstallRun,
} from './views';

const info = (fields: Partial<SystemInfo>): SystemInfo => ({ ...SYSTEM_INFO, ...fields });

/** The character a reference stands for. */
const character = (ref: string) => String.fromCodePoint(parseInt(/^&#x([0-9A-F]+);$/.exec(ref)![1], 16));

describe('distroIcon', () => {
    it.each([
        ['ubuntu', '\u{1F7E0}'],
        ['debian', '\u{1F534}'],
        ['arch', '\u{1F535}'],
        ['fedora', '\u{1F7E2}'],
        ['opensuse', '\u{1F7E2}'],
        ['manjaro', '\u{1F7E2}'],
        ['pop', '\u{1F7E0}'],
        ['linuxmint', '\u{1F7E2}'],
        // Matched whole and exactly; everything else is the penguin.
        ['unknown', '\u{1F427}'],
        ['', '\u{1F427}'],
        ['Ubuntu', '\u{1F427}'],
        ['debian ', '\u{1F427}'],
        ["'ubuntu'", '\u{1F427}'],
        ['ubuntu-core', '\u{1F427}'],
        ['constructor', '\u{1F427}'],
        ['__proto__', '\u{1F427}'],
    ])('%j shows %s', (id, shown) => {
        expect(character(distroIcon(id))).toBe(shown);
    });
});

describe('panel texts', () => {
    it.each([
        ['', 'N/A'],
        ['12', '12'],
        [' ', ' '],
    ])('version %j shows %j', (version, shown) => {
        expect(versionText(version)).toBe(shown);
    });

    it.each([
        [true, null, 'loading'],
        [true, SYSTEM_INFO, 'loading'],
        [false, SYSTEM_INFO, 'cards'],
        [false, null, 'nothing'],
    ] as const)('loading %s with info %o shows %s', (loading, systemInfo, view) => {
        expect(panelView(loading, systemInfo)).toBe(view);
    });
});

describe('Quick Actions and the build card', () => {
    it.each<[string, Partial<SystemInfo>, boolean, string, boolean]>([
        ['installed, in repos', { hyprland_installed: true }, true, 'refresh', false],
        ['installed, buildable', { hyprland_installed: true, build_supported: true }, false, 'refresh', false],
        ['installed, nothing else', { hyprland_installed: true, build_supported: false }, false, 'refresh', false],
        ['missing, in repos, buildable', { hyprland_installed: false, build_supported: true }, true, 'install', false],
        ['missing, in repos only', { hyprland_installed: false, build_supported: false }, true, 'install', false],
        ['missing, buildable only', { hyprland_installed: false, build_supported: true }, false, 'build', true],
        ['missing, neither', { hyprland_installed: false, build_supported: false }, false, 'manual', false],
    ])('%s: %j, inRepos %s', (_name, fields, inRepos, action, buildCard) => {
        expect(quickAction(info(fields), inRepos)).toBe(action);
        expect(showsBuildCard(info(fields), inRepos)).toBe(buildCard);
    });
});

describe('endButtons', () => {
    it.each([
        // The installer's own success texts and the page's.
        ['Dependencies installed successfully!', 'continue'],
        ['Dependencies installed! Ready to build.', 'continue'],
        ['Hyprland built and installed successfully!', 'done'],
        ['Hyprland installed successfully!', 'done'],
        // What a failed run leaves behind.
        ['Installing build dependencies...', 'retry'],
        ['Building Hyprland from source (this takes 10-15 minutes)...', 'retry'],
        ['Starting Hyprland build (this may take 10-15 minutes)...', 'retry'],
        ['Starting installation...', 'retry'],
        ['', 'retry'],
        // The whole text is searched, case-sensitively.
        ['dependencies installed successfully!', 'done'],
        ['Successfully done', 'retry'],
        ['Build said: Dependencies installed, then failed', 'continue'],
        ['x successfully x', 'done'],
    ])('%j gives %s', (status, buttons) => {
        expect(endButtons(status)).toBe(buttons);
    });
});

describe('the install dialog view', () => {
    const lines = (n: number) => Array.from({ length: n }, (_, i) => `line ${i}`);

    it.each<[boolean, number, InstallRun | null, string, string | null]>([
        // A run shows its progress, with or without lines, and no buttons.
        [true, 0, 'deps', 'progress', null],
        [true, 3, 'build', 'progress', null],
        [true, 0, 'package', 'progress', null],
        // Idle: the options until lines arrive.
        [false, 0, null, 'options', null],
        [false, 0, 'deps', 'options', null],
        [false, 0, 'build', 'options', null],
        [false, 1, 'deps', 'progress', 'retry'],
        [false, 50, 'build', 'progress', 'retry'],
        // An ended package install keeps its status, without end buttons.
        [false, 0, 'package', 'progress', null],
    ])('installing %s, %i lines, last run %s: %s view, buttons %s', (installing, count, lastRun, view, buttons) => {
        const installStatus = 'Installing build dependencies...';
        const state = { installing, installLogs: lines(count), lastRun, installStatus, installError: null };
        expect(dialogView(state)).toBe(view);
        expect(dialogEndButtons(state)).toBe(buttons);
    });

    it.each<[number, InstallRun, string]>([
        // Refused before any line: the failure shows, not the options.
        [0, 'deps', 'retry'],
        [0, 'build', 'retry'],
        [4, 'build', 'retry'],
        // A package install's way on is to close; "Retry" would start the build's first step.
        [0, 'package', 'close'],
    ])('a refused run with %i lines, last run %s, shows its failure with %s', (count, lastRun, buttons) => {
        const installError = { lead: 'Build failed: ', text: 'Build failed - check the logs for details' };
        const state = { installing: false, installLogs: lines(count), lastRun, installStatus: 'Working...', installError };
        expect([dialogView(state), dialogEndButtons(state)]).toEqual(['progress', buttons]);
        expect(dialogEndButtons({ ...state, installing: true })).toBe(null);
    });

    it('picks the end buttons from the status text', () => {
        const state = { installing: false, installLogs: ['ok'], lastRun: 'deps' as const, installError: null };
        expect(dialogEndButtons({ ...state, installStatus: 'Dependencies installed successfully!' })).toBe('continue');
        const built = 'Hyprland built and installed successfully!';
        expect(dialogEndButtons({ ...state, installStatus: built })).toBe('done');
    });
});

describe('failureLines', () => {
    it.each([
        ['', []],
        ['Unsupported package manager', ['Unsupported package manager']],
        ['E: Unable to locate package hyprland\n', ['E: Unable to locate package hyprland']],
        ['W: one\r\nE: two\r\n', ['W: one', 'E: two']],
        ['first\n\nthird\n\n', ['first', '', 'third', '']],
        ['\n', ['']],
    ])('%j', (text, lines) => {
        expect(failureLines(text)).toEqual(lines);
    });
});
