import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred, FakeBridge, Refusal, settle, SYSTEM_INFO } from '../../testing/fake_bridge';
import { PageState } from './page.svelte';
import { runStartup } from './startup';

const CONFIG = 'general {\n    gaps_in = 7\n    gaps_out = 14\n    border_size = 3\n}\ndecoration {\n    rounding = 4\n}\n';

function answers(overrides: Record<string, unknown> = {}) {
    return {
        get_system_info: SYSTEM_INFO,
        check_hyprland_in_repos: true,
        check_hyprland_running: true,
        read_config: CONFIG,
        current_install: null,
        ...overrides,
    };
}

function page(bridge: FakeBridge) {
    return new PageState(bridge, vi.fn());
}

describe('start-up sequence', () => {
    beforeEach(() => vi.useFakeTimers());
    afterEach(() => {
        vi.useRealTimers();
        vi.restoreAllMocks();
    });

    it('runs detection, subscriptions, the connection check and the load in order', async () => {
        const bridge = new FakeBridge(answers());
        const p = page(bridge);
        expect(p.setup.systemLoading).toBe(true);
        expect(p.connection.hyprlandRunning).toBe(false);

        await p.startup();

        expect(bridge.log).toEqual([
            'get_system_info',
            'check_hyprland_in_repos',
            'listen:install-progress',
            'listen:install-log',
            'current_install',
            'check_hyprland_running',
            'read_config',
        ]);
        expect(p.setup.systemLoading).toBe(false);
        expect(p.connection.hyprlandRunning).toBe(true);
        const { general, decoration } = p.settings.settings;
        expect([general.gaps_in, general.gaps_out, general.border_size, decoration.rounding]).toEqual([7, 14, 3, 4]);
        expect(p.toast.toastMessage).toBe('Configuration loaded');
        expect(p.toast.toastKind).toBe('success');
    });

    it('lets the connection message be replaced by the load outcome and cleared by its own timer', async () => {
        const read = deferred<string>();
        const bridge = new FakeBridge(answers({ read_config: () => read.promise }));
        const p = page(bridge);
        const done = p.startup();
        // The steps before the load, each a few promise turns.
        await settle();
        await settle();
        expect(p.toast.toastMessage).toBe('Connected to Hyprland');
        vi.advanceTimersByTime(1000);
        read.reject('Failed to read config: No such file or directory (os error 2)');
        await done;
        expect(p.toast.toastMessage).toBe('Failed to load config: Failed to read config: No such file or directory (os error 2)');
        expect(p.toast.toastKind).toBe('error');
        vi.advanceTimersByTime(2000);
        expect(p.toast.toastMessage).toBe('');
    });

    it('does not read the file when Hyprland is not running and keeps the defaults', async () => {
        const bridge = new FakeBridge(answers({ check_hyprland_running: false }));
        const p = page(bridge);
        await p.startup();
        expect(bridge.callsOf('read_config')).toEqual([]);
        expect(p.connection.hyprlandRunning).toBe(false);
        expect(p.toast.toastMessage).toBe('Hyprland not running');
        expect(p.toast.toastKind).toBe('error');
        expect(p.settings.settings.general.gaps_in).toBe(5);
    });

    it('starts each step only after the one before has ended', async () => {
        const info = deferred<unknown>();
        const repos = deferred<boolean>();
        const bridge = new FakeBridge(answers({ get_system_info: () => info.promise, check_hyprland_in_repos: () => repos.promise }));
        const p = page(bridge);
        const done = p.startup();
        await settle();
        expect(bridge.log).toEqual(['get_system_info']);
        info.resolve(SYSTEM_INFO);
        await settle();
        expect(bridge.log).toEqual(['get_system_info', 'check_hyprland_in_repos']);
        expect(p.setup.systemLoading).toBe(true);
        repos.resolve(false);
        await done;
        expect(bridge.log.slice(2)).toEqual(['listen:install-progress', 'listen:install-log', 'current_install', 'check_hyprland_running', 'read_config']);
    });

    it('does not wait for the subscriptions', async () => {
        const bridge = new FakeBridge(answers());
        bridge.listen = (event) => {
            bridge.log.push(`listen:${event}`);
            return new Promise(() => {});
        };
        await page(bridge).startup();
        expect(bridge.log).toContain('read_config');
    });

    const failures: [string, (b: FakeBridge) => void, string[], string][] = [
        [
            'system detection',
            (b) => (b.answers.get_system_info = new Refusal('boom')),
            ['get_system_info', 'listen:install-progress', 'listen:install-log', 'current_install', 'check_hyprland_running', 'read_config'],
            'Configuration loaded',
        ],
        [
            'the repository check',
            (b) => (b.answers.check_hyprland_in_repos = new Refusal('boom')),
            ['get_system_info', 'check_hyprland_in_repos', 'listen:install-progress', 'listen:install-log', 'current_install', 'check_hyprland_running', 'read_config'],
            'Configuration loaded',
        ],
        [
            'the subscriptions',
            (b) => (b.refuseListen = true),
            ['get_system_info', 'check_hyprland_in_repos', 'listen:install-progress', 'listen:install-log', 'current_install', 'check_hyprland_running', 'read_config'],
            'Configuration loaded',
        ],
        [
            'the connection check',
            (b) => (b.answers.check_hyprland_running = new Refusal('boom')),
            ['get_system_info', 'check_hyprland_in_repos', 'listen:install-progress', 'listen:install-log', 'current_install', 'check_hyprland_running'],
            'Failed to check Hyprland status',
        ],
        [
            'the configuration load',
            (b) => (b.answers.read_config = new Refusal('Failed to read config: Permission denied (os error 13)')),
            ['get_system_info', 'check_hyprland_in_repos', 'listen:install-progress', 'listen:install-log', 'current_install', 'check_hyprland_running', 'read_config'],
            'Failed to load config: Failed to read config: Permission denied (os error 13)',
        ],
    ];

    it.each(failures)('goes on after a failure of %s', async (_step, breakIt, expectedLog, lastMessage) => {
        const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
        const bridge = new FakeBridge(answers());
        breakIt(bridge);
        const p = page(bridge);
        await p.startup();
        await settle();
        expect(bridge.log).toEqual(expectedLog);
        expect(p.setup.systemLoading).toBe(false);
        expect(p.toast.toastMessage).toBe(lastMessage);
        if (_step === 'system detection' || _step === 'the repository check') {
            expect(errors).toHaveBeenCalledWith('Failed to load system info:', 'boom');
        }
    });

    it('goes on when a step throws outright', async () => {
        vi.spyOn(console, 'error').mockImplementation(() => {});
        const order: string[] = [];
        await runStartup({
            restoreLogin: () => {
                order.push('login');
                throw new Error('stored user is not JSON');
            },
            loadSystemInfo: async () => {
                order.push('system');
                throw new Error('x');
            },
            subscribe: () => {
                order.push('subscribe');
                throw new Error('x');
            },
            rejoinInstall: async () => {
                order.push('rejoin');
                throw new Error('x');
            },
            checkHyprland: async () => {
                order.push('check');
            },
            hyprlandRunning: () => true,
            loadConfig: async () => {
                order.push('load');
            },
        });
        expect(order).toEqual(['login', 'system', 'subscribe', 'rejoin', 'check', 'load']);
    });
});
