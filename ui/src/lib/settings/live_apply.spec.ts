import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Connection } from '../shell/connection.svelte';
import { FakeBridge, Refusal, settle } from '../../testing/fake_bridge';
import { generateConfigText } from './config_text';
import {
    ANIMATIONS_GROUPS,
    DECORATION_GROUPS,
    GENERAL_GROUPS,
    INPUT_GROUPS,
    type ChoiceControl,
    type ColourControl,
    type Control,
    type SliderControl,
    type SwitchControl,
} from './controls';
import { LiveApply } from './live_apply.svelte';
import { SettingsState } from './settings.svelte';

const ALL_GROUPS = [...GENERAL_GROUPS, ...DECORATION_GROUPS, ...ANIMATIONS_GROUPS, ...INPUT_GROUPS];
const ALL = ALL_GROUPS.flatMap((g) => g.rows);

function control<T extends Control>(label: string): T {
    const found = ALL.find((c) => c.label === label);
    if (!found) throw new Error(`no control "${label}"`);
    return found as T;
}

function pageWith(running: boolean, applyAnswer: unknown = '') {
    const bridge = new FakeBridge({ apply_setting: applyAnswer });
    const connection = new Connection();
    connection.hyprlandRunning = running;
    const show = vi.fn();
    const state = new SettingsState(bridge.backend(), show, vi.fn());
    const live = new LiveApply(state, bridge.backend(), show, connection);
    const sent = () => bridge.callsOf('apply_setting').map((c) => [c.args.keyword, c.args.value]);
    return { bridge, show, state, live, sent };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('the pages controls', () => {
    it('apply exactly the nineteen keywords of their fields', () => {
        const keywords = ALL.filter((c) => c.name).map((c) => [c.label, `${c.section}:${c.name}`, c.field]);
        expect(keywords).toEqual([
            ['Inner Gaps', 'general:gaps_in', 'gaps_in'],
            ['Outer Gaps', 'general:gaps_out', 'gaps_out'],
            ['Border Size', 'general:border_size', 'border_size'],
            ['Active Border Color', 'general:col.active_border', 'active_border_color'],
            ['Inactive Border Color', 'general:col.inactive_border', 'inactive_border_color'],
            ['Window Layout', 'general:layout', 'layout'],
            ['Corner Radius', 'decoration:rounding', 'rounding'],
            ['Active Window Opacity', 'decoration:active_opacity', 'active_opacity'],
            ['Inactive Window Opacity', 'decoration:inactive_opacity', 'inactive_opacity'],
            ['Enable Blur', 'decoration:blur:enabled', 'blur_enabled'],
            ['Blur Size', 'decoration:blur:size', 'blur_size'],
            ['Blur Passes', 'decoration:blur:passes', 'blur_passes'],
            ['Enable Shadows', 'decoration:shadow:enabled', 'shadow_enabled'],
            ['Shadow Range', 'decoration:shadow:range', 'shadow_range'],
            ['Shadow Color', 'decoration:shadow:color', 'shadow_color'],
            ['Enable Animations', 'animations:enabled', 'enabled'],
            ['Keyboard Layout', 'input:kb_layout', 'kb_layout'],
            ['Follow Mouse Mode', 'input:follow_mouse', 'follow_mouse'],
            ['Mouse Sensitivity', 'input:sensitivity', 'sensitivity'],
        ]);
        expect(control('Animation Speed').name).toBeUndefined();
    });
});

describe('applyKeyword', () => {
    it.each([
        [true, '', [['general:gaps_in', '12']], 'Applied: general:gaps_in = 12', 'success'],
        [true, new Refusal('invalid value'), [['general:gaps_in', '12']], 'Failed to apply setting: invalid value', 'error'],
        [false, '', [], 'Hyprland not running', 'error'],
    ])('with running=%s and answer %o sends %j and shows "%s"', async (running, answer, sent, message, kind) => {
        const p = pageWith(running, answer);
        await p.live.applyKeyword('general:gaps_in', '12');
        expect(p.sent()).toEqual(sent);
        expect(p.show).toHaveBeenCalledExactlyOnceWith(message, kind);
    });
});

describe('committing a control', () => {
    it('moves a slider in the model on every step and sends once on commit', async () => {
        const p = pageWith(true);
        const gaps = control<SliderControl>('Inner Gaps');
        for (const v of [6, 8, 10, 12]) p.live.slide(gaps, v);
        expect(p.state.settings.general.gaps_in).toBe(12);
        expect(p.sent()).toEqual([]);
        p.live.commitSlider(gaps);
        await settle();
        expect(p.sent()).toEqual([['general:gaps_in', '12']]);
        expect(p.show).toHaveBeenCalledWith('Applied: general:gaps_in = 12', 'success');
    });

    it.each([
        ['Active Window Opacity', 0.85, ['decoration:active_opacity', '0.85']],
        ['Mouse Sensitivity', -0.3, ['input:sensitivity', '-0.3']],
        ['Mouse Sensitivity', 0, ['input:sensitivity', '0']],
        ['Blur Passes', 4, ['decoration:blur:passes', '4']],
    ])('sends %s at %s as %j', async (label, value, sent) => {
        const p = pageWith(true);
        p.live.slide(control<SliderControl>(label), value);
        p.live.commitSlider(control<SliderControl>(label));
        await settle();
        expect(p.sent()).toEqual([sent]);
    });

    it('never sends the animation speed', async () => {
        const p = pageWith(true);
        const speed = control<SliderControl>('Animation Speed');
        p.live.slide(speed, 1.5);
        p.live.commitSlider(speed);
        await settle();
        expect(p.sent()).toEqual([]);
        expect(p.show).not.toHaveBeenCalled();
        expect(generateConfigText(p.state.settings)).toContain('    animation = windows, 1, 11, myBezier\n');
    });

    it('keeps reported colours in lower case and sends the committed one as colour text', async () => {
        const p = pageWith(true);
        const active = control<ColourControl>('Active Border Color');
        p.live.pickColour(active, '#00FF00');
        expect(p.state.settings.general.active_border_color).toBe('#00ff00');
        expect(p.sent()).toEqual([]);
        p.live.commitColour(active, '#ff0000');
        await settle();
        expect(p.state.settings.general.active_border_color).toBe('#ff0000');
        expect(p.sent()).toEqual([['general:col.active_border', 'rgba(255,0,0,1.0)']]);
        expect(p.show).toHaveBeenCalledWith('Applied: general:col.active_border = rgba(255,0,0,1.0)', 'success');
    });

    it('applies a choice on change, as a number where the field is one, and ignores the same entry', async () => {
        const p = pageWith(true);
        const follow = control<ChoiceControl>('Follow Mouse Mode');
        const option = follow.choices.find((c) => c.label === 'Full (Loose Grouping)')!;
        p.live.choose(follow, option.value);
        p.live.choose(control<ChoiceControl>('Keyboard Layout'), 'gb');
        p.live.choose(control<ChoiceControl>('Window Layout'), 'dwindle');
        await settle();
        expect(p.state.settings.input.follow_mouse).toBe(3);
        expect(p.state.settings.input.kb_layout).toBe('gb');
        expect(p.sent()).toEqual([
            ['input:follow_mouse', '3'],
            ['input:kb_layout', 'gb'],
        ]);
        expect(control<ChoiceControl>('Keyboard Layout').choices.find((c) => c.value === 'gb')?.label).toBe('GB');
    });

    it('flips a switch, sends the new value and keeps the hidden rows values', async () => {
        const p = pageWith(true);
        const blur = control<SwitchControl>('Enable Blur');
        const size = control<SliderControl>('Blur Size');
        p.live.slide(size, 12);
        p.live.toggle(blur);
        await settle();
        expect(p.state.settings.decoration.blur_enabled).toBe(false);
        expect(p.live.shown(size)).toBe(false);
        expect(p.live.shown(control('Blur Passes'))).toBe(false);
        expect(p.live.shown(control('Shadow Range'))).toBe(true);
        p.live.toggle(blur);
        await settle();
        expect(p.live.shown(size)).toBe(true);
        expect(p.state.settings.decoration.blur_size).toBe(12);
        expect(p.sent()).toEqual([
            ['decoration:blur:enabled', 'false'],
            ['decoration:blur:enabled', 'true'],
        ]);
    });

    it('keeps a change while Hyprland is not running and sends nothing', async () => {
        const p = pageWith(false);
        p.live.toggle(control<SwitchControl>('Enable Shadows'));
        await settle();
        expect(p.state.settings.decoration.shadow_enabled).toBe(false);
        expect(p.sent()).toEqual([]);
        expect(p.show).toHaveBeenCalledExactlyOnceWith('Hyprland not running', 'error');
        expect(generateConfigText(p.state.settings)).toContain('    shadow {\n        enabled = false\n');
    });

    it('keeps a refused value', async () => {
        const p = pageWith(true, new Refusal('config option <general:layout> does not exist.'));
        p.live.choose(control<ChoiceControl>('Window Layout'), 'hy3');
        await settle();
        expect(p.state.settings.general.layout).toBe('hy3');
        expect(p.show).toHaveBeenCalledWith('Failed to apply setting: config option <general:layout> does not exist.', 'error');
    });
});
