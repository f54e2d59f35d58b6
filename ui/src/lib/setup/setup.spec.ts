import { afterEach, describe, expect, it, vi } from 'vitest';
import { Connection } from '../shell/connection.svelte';
import { FakeBridge, Refusal, settle, SYSTEM_INFO } from '../../testing/fake_bridge';
import { MAX_INSTALL_LOGS, SetupState } from './setup.svelte';

function setupWith(answers: Record<string, unknown>) {
    const bridge = new FakeBridge(answers);
    const connection = new Connection();
    const show = vi.fn();
    return { bridge, connection, show, setup: new SetupState(bridge.backend(), show, connection) };
}

afterEach(() => vi.restoreAllMocks());

describe('loadSystemInfo', () => {
    it.each([
        ['apt', true, true, ['get_system_info', 'check_hyprland_in_repos']],
        ['apt', false, false, ['get_system_info', 'check_hyprland_in_repos']],
        ['pacman', false, true, ['get_system_info']],
        ['dnf', false, true, ['get_system_info']],
        ['zypper', false, true, ['get_system_info']],
        ['unknown', true, false, ['get_system_info']],
    ])('on %s (repos answer %s) sets inRepos %s', async (pm, reposAnswer, inRepos, log) => {
        const { bridge, setup, show } = setupWith({
            get_system_info: { ...SYSTEM_INFO, package_manager: pm },
            check_hyprland_in_repos: reposAnswer,
        });
        await setup.loadSystemInfo();
        expect(bridge.log).toEqual(log);
        expect(setup.inRepos).toBe(inRepos);
        expect(setup.systemInfo?.package_manager).toBe(pm);
        expect(setup.systemLoading).toBe(false);
        expect(show).not.toHaveBeenCalled();
    });

    it('leaves inRepos as it was for an unknown package manager', async () => {
        const { setup, bridge } = setupWith({ get_system_info: SYSTEM_INFO, check_hyprland_in_repos: true });
        await setup.loadSystemInfo();
        expect(setup.inRepos).toBe(true);
        bridge.answers.get_system_info = { ...SYSTEM_INFO, package_manager: 'unknown' };
        await setup.loadSystemInfo();
        expect(setup.inRepos).toBe(true);
    });

    it('logs a failure to the console only, keeping what was set before it', async () => {
        const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
        const { setup, show } = setupWith({ get_system_info: SYSTEM_INFO, check_hyprland_in_repos: new Refusal('apt-cache failed') });
        await setup.loadSystemInfo();
        expect(setup.systemInfo).toEqual(SYSTEM_INFO);
        expect(setup.inRepos).toBe(false);
        expect(setup.systemLoading).toBe(false);
        expect(errors).toHaveBeenCalledWith('Failed to load system info:', 'apt-cache failed');
        expect(show).not.toHaveBeenCalled();
    });

    it('shows the spinner state while detecting', async () => {
        const { setup } = setupWith({ get_system_info: SYSTEM_INFO, check_hyprland_in_repos: false });
        await setup.loadSystemInfo();
        const again = setup.loadSystemInfo();
        expect(setup.systemLoading).toBe(true);
        await again;
        expect(setup.systemLoading).toBe(false);
    });
});

describe('checkHyprland', () => {
    it.each([
        [true, true, 'Connected to Hyprland', 'success'],
        [false, false, 'Hyprland not running', 'error'],
        [new Refusal('no bridge'), false, 'Failed to check Hyprland status', 'error'],
    ])('answer %o sets the flag to %s and shows "%s"', async (answer, running, message, kind) => {
        const { setup, connection, show } = setupWith({ check_hyprland_running: answer });
        connection.hyprlandRunning = !running;
        await setup.checkHyprland();
        expect(connection.hyprlandRunning).toBe(running);
        expect(show).toHaveBeenCalledWith(message, kind);
    });

    it('changes nothing but the flag', async () => {
        const { setup } = setupWith({ get_system_info: SYSTEM_INFO, check_hyprland_in_repos: false, check_hyprland_running: false });
        await setup.loadSystemInfo();
        await setup.checkHyprland();
        expect(setup.systemInfo?.hyprland_running).toBe(true);
    });
});

describe('install events', () => {
    it('replaces the status and keeps the last 50 lines, oldest first', async () => {
        const { setup, bridge } = setupWith({});
        setup.subscribe();
        await settle();
        bridge.emit('install-progress', 'Installing build dependencies...');
        bridge.emit('install-progress', 'Dependencies installed successfully!');
        for (let i = 1; i <= MAX_INSTALL_LOGS + 1; i++) bridge.emit('install-log', `line ${i}`);
        expect(setup.installStatus).toBe('Dependencies installed successfully!');
        expect(setup.installLogs.length).toBe(50);
        expect(setup.installLogs[0]).toBe('line 2');
        expect(setup.installLogs[49]).toBe('line 51');
    });

    it('applies a batch of lines at once, keeping order with the status texts around it', async () => {
        const { setup, bridge } = setupWith({});
        setup.subscribe();
        await settle();
        const batch = Array.from({ length: 1000 }, (_, i) => `line ${i + 1}`);
        bridge.emitBatch('install-log', batch.slice(0, 980));
        bridge.emit('install-progress', 'Starting Hyprland build (this may take 10-15 minutes)...');
        expect([setup.installLogs[49], setup.installLogFirst]).toEqual(['line 980', 930]);
        bridge.emitBatch('install-log', batch.slice(980));
        bridge.emit('install-progress', 'Hyprland built and installed successfully!');
        expect(setup.installLogs).toEqual(batch.slice(950));
        expect(setup.installLogFirst).toBe(950);
        expect(setup.installStatus).toBe('Hyprland built and installed successfully!');
    });

    it('asks for only the last 50 lines and counts the ones left out', async () => {
        const { setup, bridge } = setupWith({});
        setup.subscribe();
        await settle();
        expect(bridge.lastAsked.get('install-log')).toBe(MAX_INSTALL_LOGS);
        expect(bridge.lastAsked.get('install-progress')).toBeUndefined();
        const tail = Array.from({ length: 50 }, (_, i) => `line ${199951 + i}`);
        bridge.emitBatch('install-log', ['line 1']);
        bridge.emitBatch('install-log', tail, 199949);
        expect([setup.installLogs, setup.installLogFirst]).toEqual([tail, 199950]);
    });

    it('does not report a refused subscription', async () => {
        const { setup, bridge, show } = setupWith({});
        bridge.refuseListen = true;
        setup.subscribe();
        await settle();
        expect(bridge.log).toEqual(['listen:install-progress', 'listen:install-log']);
        expect(show).not.toHaveBeenCalled();
    });

    it('closes the install dialog by its overlay only while nothing installs', () => {
        const { setup } = setupWith({});
        setup.installModalOpen = true;
        setup.installing = true;
        setup.closeInstallByOverlay();
        expect(setup.installModalOpen).toBe(true);
        setup.installing = false;
        setup.closeInstallByOverlay();
        expect(setup.installModalOpen).toBe(false);
    });
});
