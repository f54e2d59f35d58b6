import { describe, expect, it, vi } from 'vitest';
import { FakeBridge, Refusal } from '../../testing/fake_bridge';
import { detectMonitors } from './monitors';

describe('Detect Monitors', () => {
    const monitors = [{ id: 0, name: 'DP-1', width: 2560, height: 1440 }];

    it('logs the parsed monitor list and reports it as info', async () => {
        const bridge = new FakeBridge({ get_monitors: JSON.stringify(monitors) });
        const show = vi.fn();
        const log = vi.fn();
        await detectMonitors(bridge.backend(), show, log);
        expect(bridge.calls).toEqual([{ cmd: 'get_monitors', args: {} }]);
        expect(log).toHaveBeenCalledWith(monitors);
        expect(show).toHaveBeenCalledWith('Monitor info loaded - check console', 'info');
    });

    it.each([
        ['a refused call', new Refusal('HYPRLAND_INSTANCE_SIGNATURE not set'), 'Error: HYPRLAND_INSTANCE_SIGNATURE not set'],
        ['an answer that is not JSON', 'monitor DP-1 (ID 0)', /^Error: .+/],
    ])('shows "Error: {err}" for %s and logs nothing', async (_case, answer, expected) => {
        const bridge = new FakeBridge({ get_monitors: answer });
        const show = vi.fn();
        const log = vi.fn();
        await detectMonitors(bridge.backend(), show, log);
        expect(log).not.toHaveBeenCalled();
        expect(show).toHaveBeenCalledTimes(1);
        const [message, kind] = show.mock.calls[0];
        expect(kind).toBe('error');
        if (typeof expected === 'string') expect(message).toBe(expected);
        else expect(message).toMatch(expected);
    });
});
