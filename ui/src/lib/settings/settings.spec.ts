import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeBridge, Refusal } from '../../testing/fake_bridge';
import { generateConfigText } from './config_text';
import { SettingsState } from './settings.svelte';

function stateWith(answers: Record<string, unknown>) {
    const bridge = new FakeBridge(answers);
    const show = vi.fn();
    const download = vi.fn();
    return { bridge, show, download, state: new SettingsState(bridge.backend(), show, download) };
}

describe('configuration actions', () => {
    beforeEach(() => vi.useFakeTimers());
    afterEach(() => vi.useRealTimers());

    it('saves the text generated at the moment of the click', async () => {
        const { state, bridge, show } = stateWith({ write_config: null });
        state.settings.general.gaps_in = 12;
        const expected = generateConfigText(state.settings);
        const saving = state.saveConfig();
        state.settings.general.gaps_in = 20;
        await saving;
        expect(bridge.calls).toEqual([{ cmd: 'write_config', args: { content: expected } }]);
        expect(show).toHaveBeenCalledWith('Configuration saved!', 'success');
        expect(state.settings.general.gaps_in).toBe(20);
    });

    it('loads the four values and leaves the rest', async () => {
        const { state, show } = stateWith({ read_config: 'gaps_in = 8\nactive_opacity = 0.5\nbind = SUPER, Q, killactive\n' });
        state.settings.decoration.active_opacity = 0.7;
        await state.loadConfig();
        expect(state.settings.general.gaps_in).toBe(8);
        expect(state.settings.decoration.active_opacity).toBe(0.7);
        expect(show).toHaveBeenCalledWith('Configuration loaded', 'success');
    });

    it('exports the file as stored, not the generated text', async () => {
        const onDisk = 'general {\n    gaps_in = 3\n}\nbind = SUPER, Q, killactive\n';
        const { state, download, show } = stateWith({ export_config: onDisk });
        state.settings.general.gaps_in = 40;
        await state.exportConfig();
        expect(download).toHaveBeenCalledExactlyOnceWith(onDisk, 'hyprland.conf');
        expect(show).toHaveBeenCalledWith('Config exported!', 'success');
    });

    it.each([
        ['loadConfig', 'read_config', 'Failed to load config: '],
        ['saveConfig', 'write_config', 'Failed to save: '],
        ['reloadHyprland', 'reload_hyprland', 'Failed to reload: '],
        ['exportConfig', 'export_config', 'Export failed: '],
    ] as const)('%s puts its lead-in before the refusal text', async (action, cmd, leadIn) => {
        const refusal = 'Failed to read config: No such file or directory (os error 2)';
        const { state, show, download } = stateWith({ [cmd]: new Refusal(refusal) });
        const before = JSON.stringify(state.settings);
        await state[action]();
        expect(show).toHaveBeenCalledExactlyOnceWith(leadIn + refusal, 'error');
        expect(JSON.stringify(state.settings)).toBe(before);
        expect(download).not.toHaveBeenCalled();
    });

    it('reports a reload whatever text it answers', async () => {
        const { state, show, bridge } = stateWith({ reload_hyprland: 'ok' });
        await state.reloadHyprland();
        expect(bridge.calls).toEqual([{ cmd: 'reload_hyprland', args: {} }]);
        expect(show).toHaveBeenCalledWith('Hyprland reloaded!', 'success');
    });
});
