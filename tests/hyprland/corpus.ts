// The texts the page writes, made with the page's own modules so that the
// real Hyprland can judge them: one NAME.conf per case in the directory given.
//   vite-node tests/hyprland/corpus.ts OUT_DIR

import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import type { Backend } from '../../ui/src/lib/commands';
import { buildBindLines, replaceBindLines } from '../../ui/src/lib/keybinds/bind_lines';
import * as keyNames from '../../ui/src/lib/keybinds/key_names';
import { dispatcherCatalog, modifierKeys, type Keybind, type ModifierName } from '../../ui/src/lib/keybinds/tables';
import { generateConfigText } from '../../ui/src/lib/settings/config_text';
import {
    ANIMATIONS_GROUPS,
    DECORATION_GROUPS,
    GENERAL_GROUPS,
    INPUT_GROUPS,
    type Control,
} from '../../ui/src/lib/settings/controls';
import { LiveApply } from '../../ui/src/lib/settings/live_apply.svelte';
import { defaultSettings, setField, type FieldValue, type Settings } from '../../ui/src/lib/settings/model';
import type { SettingsState } from '../../ui/src/lib/settings/settings.svelte';
import type { Connection } from '../../ui/src/lib/shell/connection.svelte';
import { mergeThemeSettings } from '../../ui/src/lib/themes/merge';

const CONTROLS: readonly Control[] = [GENERAL_GROUPS, DECORATION_GROUPS, ANIMATIONS_GROUPS, INPUT_GROUPS].flatMap(
    (groups) => groups.flatMap((group) => group.rows),
);

const COLOURS = { black: '#000000', white: '#ffffff', odd: '#0a7fc3' };

// What the key recorder wrote before it published its own list: the names
// keyName() gives for the key values a US keyboard and the web view report.
const WEB_KEY_VALUES = [
    ...'abcdefghijklmnopqrstuvwxyz0123456789',
    ...Array.from({ length: 12 }, (_, i) => `F${i + 1}`),
    'Enter', 'Escape', 'Tab', 'Delete', 'Backspace', ' ', 'ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown',
    ...",./-=[];'\\`",
    ...'!@#$%^&*()_+{}|:"<>?~',
    'Home', 'End', 'Insert', 'PageUp', 'PageDown', 'PrintScreen', 'ContextMenu', 'CapsLock', 'ScrollLock',
    'Pause', 'NumLock', 'AudioVolumeUp', 'AudioVolumeDown', 'AudioVolumeMute', 'MediaPlayPause',
    'MediaTrackNext', 'MediaTrackPrevious', 'MediaStop', 'Unidentified',
];

function recordableKeys(): readonly string[] {
    const published = (keyNames as unknown as Record<string, unknown>).RECORDABLE_KEY_NAMES;
    if (Array.isArray(published)) return published as string[];
    return [...new Set(WEB_KEY_VALUES.map(keyNames.keyName))];
}

// A parameter for each action that takes one, as a user would type it.
const PARAMS: Record<string, string> = {
    exec: 'kitty',
    workspace: '1',
    movetoworkspace: '2',
    movetoworkspacesilent: '3',
    fullscreen: '0',
    movefocus: 'l',
    movewindow: 'r',
    resizeactive: '20 0',
    focusmonitor: '+1',
    movecurrentworkspacetomonitor: 'DP-1',
};

// Themes from the server may send any JSON; these go through the page's merge.
const HOSTILE_THEMES: Record<string, unknown> = {
    fractional: {
        general: { gaps_in: 2.5, gaps_out: 7.25, border_size: 1.5 },
        decoration: { rounding: 4.5, active_opacity: 0.333, blur_size: 3.5, blur_passes: 1.5, shadow_range: 10.5 },
        animations: { speed: 1.25 },
        input: { follow_mouse: 1.5, sensitivity: 0.25 },
    },
    negative: {
        general: { gaps_in: -5, gaps_out: -10, border_size: -1 },
        decoration: { rounding: -10, active_opacity: -0.5, inactive_opacity: -1, blur_size: -3, blur_passes: -2, shadow_range: -4 },
        animations: { speed: -1 },
        input: { follow_mouse: -1, sensitivity: -2 },
    },
    huge: {
        general: { gaps_in: 3000000000, gaps_out: 1e21, border_size: 9223372036854775807 },
        decoration: { rounding: 1e300, active_opacity: 1e6, blur_size: 2147483648, blur_passes: 1e21, shadow_range: 3000000000 },
        animations: { speed: 1e21 },
        input: { follow_mouse: 4294967296, sensitivity: 1e21 },
    },
    exponent: {
        general: { gaps_in: 1e-7, border_size: 5e-324 },
        decoration: { rounding: 1e-7, inactive_opacity: 1e-7, shadow_range: 1e-7 },
        input: { sensitivity: -1e-7 },
    },
    text: {
        general: { gaps_in: '5px', border_size: '2', layout: 'nonsense', active_border_color: 'red' },
        decoration: { rounding: 'NaN', blur_passes: null, shadow_range: true },
        input: { kb_layout: 'us,de', follow_mouse: '1' },
    },
};

function withField(control: Control, value: FieldValue): Settings {
    const settings = defaultSettings();
    setField(settings, control.section, control.field, value);
    return settings;
}

function settingsCases(): [string, string][] {
    const cases: [string, Settings][] = [['defaults', defaultSettings()]];
    for (const control of CONTROLS) {
        const name = `${control.kind}-${control.section}-${control.field}`;
        switch (control.kind) {
            case 'slider':
                cases.push([`${name}-min`, withField(control, control.min)], [`${name}-max`, withField(control, control.max)]);
                break;
            case 'choice':
                for (const choice of control.choices) cases.push([`${name}-${choice.value}`, withField(control, choice.value)]);
                break;
            case 'switch':
                cases.push([`${name}-off`, withField(control, false)], [`${name}-on`, withField(control, true)]);
                break;
            case 'colour':
                for (const [colour, hex] of Object.entries(COLOURS)) cases.push([`${name}-${colour}`, withField(control, hex)]);
                break;
        }
    }
    for (const [name, theme] of Object.entries(HOSTILE_THEMES)) cases.push([`theme-${name}`, mergeThemeSettings(defaultSettings(), theme)]);
    return cases.map(([name, settings]) => [name, generateConfigText(settings)]);
}

function bind(mods: ModifierName[], key: string, dispatcher: string): Keybind {
    const params = dispatcherCatalog.find((row) => row.value === dispatcher)?.hasParams ? PARAMS[dispatcher] : '';
    if (params === undefined) throw new Error(`no sample parameter for the action ${dispatcher}`);
    return { id: '', mods, key, dispatcher, params, description: '', category: 'custom' };
}

// Every subset of the modifiers, in the table's order, the empty one first.
const MODIFIER_SETS: ModifierName[][] = Array.from({ length: 1 << modifierKeys.length }, (_, bits) =>
    modifierKeys.filter((_, i) => bits & (1 << i)),
);

// What Apply All writes into the file Save Config wrote.
function applyAllCases(): [string, string][] {
    const saved = generateConfigText(defaultSettings());
    const applyAll = (list: Keybind[]) => replaceBindLines(saved, buildBindLines(list));
    const cases: [string, string][] = [];
    for (const key of recordableKeys()) {
        const list = [bind(['SUPER'], key, 'killactive'), bind(['SUPER', 'SHIFT'], key, 'killactive')];
        cases.push([`key-${encodeURIComponent(key)}`, applyAll(list)]);
    }
    for (const row of dispatcherCatalog) {
        cases.push([`action-${row.value}`, applyAll(MODIFIER_SETS.map((mods) => bind(mods, 'K', row.value)))]);
    }
    return cases;
}

// What the controls send to the running compositor, written as the same
// "section:name = value" lines a file may hold, one text per control.
async function liveApplyCases(): Promise<[string, string][]> {
    const state = { settings: defaultSettings() } as SettingsState;
    let sent: string[] = [];
    const backend = {
        invoke: async (_command: string, args: { keyword: string; value: string }) => {
            sent.push(`${args.keyword} = ${args.value}`);
            return 'ok\n';
        },
    } as unknown as Backend;
    const live = new LiveApply(state, backend, () => {}, { hyprlandRunning: true } as Connection);
    const cases: [string, string][] = [];
    for (const control of CONTROLS) {
        sent = [];
        switch (control.kind) {
            case 'slider':
                for (const end of [control.min, control.max]) {
                    live.slide(control, end);
                    live.commitSlider(control);
                }
                break;
            case 'colour':
                for (const hex of Object.values(COLOURS)) live.commitColour(control, hex);
                break;
            case 'choice':
                for (const choice of control.choices) {
                    // A value no choice has, so that every choice is sent.
                    setField(state.settings, control.section, control.field, '');
                    live.choose(control, choice.value);
                }
                break;
            case 'switch':
                live.toggle(control);
                live.toggle(control);
                break;
        }
        await Promise.resolve();
        if (sent.length > 0) cases.push([`live-${control.section}-${control.field}`, sent.map((line) => `${line}\n`).join('')]);
    }
    return cases;
}

const outDir = process.argv[2];
if (!outDir) throw new Error('usage: corpus.ts OUT_DIR');
rmSync(outDir, { recursive: true, force: true });
mkdirSync(outDir, { recursive: true });
const all = [...settingsCases(), ...applyAllCases(), ...(await liveApplyCases())];
for (const [name, text] of all) writeFileSync(join(outDir, `${name}.conf`), text);
console.log(`corpus: ${all.length} texts in ${outDir}`);
