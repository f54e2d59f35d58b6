// The three install flows and the dialog's buttons, against the fake bridge:
// held answers show the state while a run goes on, and events are sent
// before, during and after the answer as the backend may send them.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { GUIDE_HOST } from '../config';
import { Connection } from '../shell/connection.svelte';
import { deferred, FakeBridge, Refusal, settle, SYSTEM_INFO } from '../../testing/fake_bridge';
import { SetupState } from './setup.svelte';

const NOT_INSTALLED = { ...SYSTEM_INFO, hyprland_installed: false, hyprland_version: '', hyprland_running: false };

type Held = ReturnType<typeof deferred<unknown>>;

/** A setup state whose commands answer from the table; events go through its subscriptions. */
async function setupWith(answers: Record<string, unknown>, systemInfo: object | null = NOT_INSTALLED) {
    const bridge = new FakeBridge(answers);
    const connection = new Connection();
    const show = vi.fn();
    const setup = new SetupState(bridge.backend(), show, connection);
    setup.systemInfo = systemInfo as typeof setup.systemInfo;
    setup.systemLoading = false;
    setup.subscribe();
    await settle();
    bridge.log = [];
    return { bridge, connection, show, setup };
}

/** An answer that waits until the test lets it go. */
function hold(): [Held, () => Promise<unknown>] {
    const held = deferred<unknown>();
    return [held, () => held.promise];
}

const view = (s: SetupState) => [s.installView, s.installEndButtons];

afterEach(() => vi.restoreAllMocks());

const FLOWS = [
    {
        flow: 'installFromPackages',
        cmd: 'install_hyprland_package',
        args: { packageManager: 'apt' },
        start: 'Starting installation...',
        lead: 'Installation failed: ',
    },
    {
        flow: 'installDependencies',
        cmd: 'install_hyprland_deps',
        args: {},
        start: 'Installing build dependencies...',
        lead: 'Failed to install dependencies: ',
    },
    {
        flow: 'buildFromSource',
        cmd: 'build_hyprland_from_source',
        args: {},
        start: 'Building Hyprland from source (this takes 10-15 minutes)...',
        lead: 'Build failed: ',
    },
] as const;

describe.each(FLOWS)('$flow', ({ flow, cmd, args, start, lead }) => {
    it('starts with emptied lines, its start text and the dialog open, and guards against a second run', async () => {
        const [held, answer] = hold();
        const { setup, bridge } = await setupWith({ [cmd]: answer });
        setup.installLogs = ['old line'];
        setup.installStatus = 'old status';
        const running = setup[flow]();
        expect([setup.installing, setup.installLogs, setup.installStatus, setup.installModalOpen]).toEqual([
            true,
            [],
            start,
            true,
        ]);
        await settle();
        expect(bridge.calls).toEqual([{ cmd, args }]);
        // Nothing in the dialog can start another run now, and a stray call is ignored.
        expect(view(setup)).toEqual(['progress', null]);
        await setup.installDependencies();
        await setup.buildFromSource();
        await setup.installFromPackages();
        expect(bridge.calls).toEqual([{ cmd, args }]);
        held.resolve(new Refusal('refused'));
        await running;
        expect(setup.installing).toBe(false);
    });

    it('shows the refusal with its lead-in, keeps the last status and starts no detection', async () => {
        const [held, answer] = hold();
        const { setup, bridge, show } = await setupWith({ [cmd]: answer });
        const running = setup[flow]();
        bridge.emit('install-progress', 'Working on it...');
        held.resolve(new Refusal('Failed to install dependencies'));
        await running;
        expect(show.mock.calls).toEqual([[`${lead}Failed to install dependencies`, 'error']]);
        expect(setup.installStatus).toBe('Working on it...');
        expect(setup.installing).toBe(false);
        expect(bridge.log).toEqual([cmd]);
    });
});

describe('a refused run shows its failure in the dialog', () => {
    it.each(['installDependencies', 'buildFromSource'] as const)('%s, refused before any output line', async (flow) => {
        const { setup, show } = await setupWith({
            install_hyprland_deps: new Refusal('Failed to start apt: No such file or directory (os error 2)'),
            build_hyprland_from_source: new Refusal('Failed to start build: No such file or directory (os error 2)'),
        });
        await setup[flow]();
        expect(view(setup)).toEqual(['progress', 'retry']);
        expect(setup.installModalOpen).toBe(true);
        expect(setup.installError?.text).toMatch(/^Failed to start (apt|build): No such file or directory/);
        // The status line still says it too.
        expect(show).toHaveBeenCalledTimes(1);
        expect(show.mock.calls[0]).toEqual([setup.installError!.lead + setup.installError!.text, 'error']);
    });

    it('after output lines, Retry shows', async () => {
        const { setup, bridge } = await setupWith({
            build_hyprland_from_source: () => {
                bridge.emit('install-log', 'Cloning into hyprutils...');
                return new Refusal('Build failed - check the logs for details');
            },
        });
        await setup.buildFromSource();
        expect(view(setup)).toEqual(['progress', 'retry']);
        expect(setup.installError).toEqual({ lead: 'Build failed: ', text: 'Build failed - check the logs for details' });
    });

    it('lasts until a new run starts, or "Close" empties the dialog for the options', async () => {
        const [held, answer] = hold();
        const { setup, bridge } = await setupWith({ install_hyprland_deps: new Refusal('Failed to install dependencies') });
        await setup.installDependencies();
        setup.closeInstall();
        setup.openInstall();
        expect(setup.installError).not.toBeNull();
        bridge.answers.install_hyprland_deps = answer;
        const retry = setup.installDependencies();
        expect([setup.installError, view(setup)]).toEqual([null, ['progress', null]]);
        held.resolve(new Refusal('Failed to install dependencies'));
        await retry;
        setup.dismissInstall();
        setup.openInstall();
        expect([setup.installError, view(setup)]).toEqual([null, ['options', null]]);
    });
});

describe('installFromPackages', () => {
    it('does nothing at all before a detection has succeeded', async () => {
        const { setup, bridge, show } = await setupWith({ install_hyprland_package: null }, null);
        setup.installStatus = 'kept';
        await setup.installFromPackages();
        expect(bridge.calls).toEqual([]);
        expect([setup.installing, setup.installModalOpen, setup.installStatus]).toEqual([false, false, 'kept']);
        expect(show).not.toHaveBeenCalled();
    });

    it('hands the detected package manager on unchanged', async () => {
        const { setup, bridge } = await setupWith(
            { install_hyprland_package: new Refusal('Unsupported package manager') },
            { ...NOT_INSTALLED, package_manager: 'zypper' },
        );
        await setup.installFromPackages();
        expect(bridge.calls).toEqual([{ cmd: 'install_hyprland_package', args: { packageManager: 'zypper' } }]);
    });

    it('once refused, shows its failure and offers only to close', async () => {
        const { setup, bridge } = await setupWith({
            install_hyprland_package: () => {
                bridge.emit('install-progress', 'Installing Hyprland via apt...');
                return new Refusal('E: Unable to locate package hyprland\n');
            },
        });
        await setup.installFromPackages();
        expect(setup.installLogs).toEqual([]);
        expect(view(setup)).toEqual(['progress', 'close']);
        expect(setup.installError).toEqual({ lead: 'Installation failed: ', text: 'E: Unable to locate package hyprland\n' });
        setup.dismissInstall();
        expect([setup.installModalOpen, setup.installError]).toEqual([false, null]);
        setup.openInstall();
        expect(view(setup)).toEqual(['options', null]);
    });
});

describe.each([
    ['installFromPackages', 'install_hyprland_package', 'Hyprland installed successfully!'],
    ['buildFromSource', 'build_hyprland_from_source', 'Hyprland built and installed successfully!'],
] as const)('a successful %s', (flow, cmd, message) => {
    it('stays installing until detection and the connection check have ended, then reports', async () => {
        const [info, infoAnswer] = hold();
        const [running, runningAnswer] = hold();
        const { setup, bridge, show, connection } = await setupWith({
            [cmd]: null,
            get_system_info: infoAnswer,
            check_hyprland_in_repos: false,
            check_hyprland_running: runningAnswer,
        });
        const run = setup[flow]();
        await settle();
        expect(bridge.log).toEqual([cmd, 'get_system_info']);
        // The panel shows "Detecting system..." and the dialog's spinner turns.
        expect([setup.installing, setup.systemLoading]).toEqual([true, true]);

        info.resolve({ ...SYSTEM_INFO, hyprland_running: false });
        await settle();
        expect(bridge.log).toEqual([cmd, 'get_system_info', 'check_hyprland_in_repos', 'check_hyprland_running']);
        expect([setup.installing, setup.systemLoading, setup.systemInfo?.hyprland_installed]).toEqual([
            true,
            false,
            true,
        ]);

        running.resolve(true);
        await run;
        expect(setup.installing).toBe(false);
        expect(connection.hyprlandRunning).toBe(true);
        // The connection check's message is replaced at once by the flow's.
        expect(show.mock.calls).toEqual([
            ['Connected to Hyprland', 'success'],
            [message, 'success'],
        ]);
    });
});

describe('installDependencies', () => {
    it('sets its own ready text after the answer and shows no message', async () => {
        const { setup, bridge, show } = await setupWith({
            install_hyprland_deps: () => {
                bridge.emit('install-log', 'Reading package lists...');
                bridge.emit('install-progress', 'Dependencies installed successfully!');
                return null;
            },
        });
        await setup.installDependencies();
        expect(setup.installStatus).toBe('Dependencies installed! Ready to build.');
        expect(view(setup)).toEqual(['progress', 'continue']);
        expect(show).not.toHaveBeenCalled();
        expect(bridge.log).toEqual(['install_hyprland_deps']);
    });

    it('keeps the last 50 lines of a run, the 51st pushing out the first', async () => {
        const [held, answer] = hold();
        const { setup, bridge } = await setupWith({ install_hyprland_deps: answer });
        const run = setup.installDependencies();
        for (let i = 1; i <= 51; i++) bridge.emit('install-log', `Unpacking package ${i}`);
        held.resolve(null);
        await run;
        expect(setup.installLogs.length).toBe(50);
        expect(setup.installLogs[0]).toBe('Unpacking package 2');
        expect(setup.installLogs.at(-1)).toBe('Unpacking package 51');
    });
});

describe('events after the answer', () => {
    it('late lines and a late progress text show, and the end buttons follow them', async () => {
        const { setup, bridge } = await setupWith({
            build_hyprland_from_source: () => {
                bridge.emit('install-log', '>>> Building Hyprland (main compositor)...');
                return new Refusal('Build failed - check the logs for details');
            },
        });
        await setup.buildFromSource();
        expect(view(setup)).toEqual(['progress', 'retry']);
        // The reader threads may still be sending after the command answered.
        bridge.emit('install-log', '[stderr] ninja: build stopped');
        bridge.emit('install-progress', 'Hyprland built and installed successfully!');
        expect(setup.installLogs).toEqual([
            '>>> Building Hyprland (main compositor)...',
            '[stderr] ninja: build stopped',
        ]);
        expect(view(setup)).toEqual(['progress', 'done']);
    });

    it('the first line of a refused run arriving late joins its failure', async () => {
        const refused = new Refusal('Failed to install dependencies');
        const { setup, bridge } = await setupWith({ install_hyprland_deps: refused });
        await setup.installDependencies();
        expect([view(setup), setup.installLogs]).toEqual([['progress', 'retry'], []]);
        bridge.emit('install-log', 'E: Could not open lock file');
        expect([view(setup), setup.installLogs]).toEqual([['progress', 'retry'], ['E: Could not open lock file']]);
    });

    it('a late progress text of a dependency install still gives Continue', async () => {
        const { setup, bridge } = await setupWith({
            install_hyprland_deps: () => {
                bridge.emit('install-log', 'Setting up cmake ...');
                return null;
            },
        });
        await setup.installDependencies();
        bridge.emit('install-progress', 'Dependencies installed successfully!');
        expect(view(setup)).toEqual(['progress', 'continue']);
    });
});

describe('the dialog buttons', () => {
    /** A state just after a run that sent lines and ended with the given status. */
    async function ended(status: string) {
        const ctx = await setupWith({
            install_hyprland_deps: () => {
                ctx.bridge.emit('install-log', 'line one');
                ctx.bridge.emit('install-log', 'line two');
                return new Refusal('Failed to install dependencies');
            },
            build_hyprland_from_source: new Refusal('Build failed - check the logs for details'),
            get_system_info: SYSTEM_INFO,
            check_hyprland_in_repos: false,
        });
        await ctx.setup.installDependencies();
        // The status decides; the refusal that made the lines is not what is looked at.
        ctx.setup.installError = null;
        ctx.setup.installStatus = status;
        ctx.bridge.log = [];
        ctx.show.mockClear();
        return ctx;
    }

    it('"Close" empties the lines and closes; opening again shows the options', async () => {
        const { setup } = await ended('Installing build dependencies...');
        setup.dismissInstall();
        expect([setup.installLogs, setup.installModalOpen]).toEqual([[], false]);
        setup.openInstall();
        expect(view(setup)).toEqual(['options', null]);
    });

    it('"×" and the overlay close and keep the last status and lines, with their end buttons', async () => {
        for (const close of ['closeInstall', 'closeInstallByOverlay'] as const) {
            const { setup, bridge } = await ended('Building Hyprland from source (this takes 10-15 minutes)...');
            setup[close]();
            expect(setup.installModalOpen).toBe(false);
            setup.openInstall();
            expect(setup.installStatus).toBe('Building Hyprland from source (this takes 10-15 minutes)...');
            expect(setup.installLogs).toEqual(['line one', 'line two']);
            expect(view(setup)).toEqual(['progress', 'retry']);
            expect(bridge.log).toEqual([]);
        }
    });

    it('"Continue: Build Hyprland" starts the build', async () => {
        const { setup, bridge, show } = await ended('Dependencies installed! Ready to build.');
        await setup.buildFromSource();
        expect(bridge.log).toEqual(['build_hyprland_from_source']);
        expect(show.mock.calls).toEqual([['Build failed: Build failed - check the logs for details', 'error']]);
    });

    it('"Retry" after a failed build starts the dependency install again from the start', async () => {
        const { setup, bridge } = await ended('Building Hyprland from source (this takes 10-15 minutes)...');
        const [held, answer] = hold();
        bridge.answers.install_hyprland_deps = answer;
        const retry = setup.installDependencies();
        expect([setup.installLogs, setup.installStatus]).toEqual([[], 'Installing build dependencies...']);
        held.resolve(new Refusal('Failed to install dependencies'));
        await retry;
        expect(bridge.log).toEqual(['install_hyprland_deps']);
    });

    it('"Done!" closes, keeps the lines and detects again without waiting', async () => {
        const { setup, bridge } = await ended('Hyprland built and installed successfully!');
        const [info, infoAnswer] = hold();
        bridge.answers.get_system_info = infoAnswer;
        setup.finishInstall();
        expect([setup.installModalOpen, setup.systemLoading, setup.installLogs]).toEqual([
            false,
            true,
            ['line one', 'line two'],
        ]);
        info.resolve(SYSTEM_INFO);
        await settle();
        expect(setup.systemLoading).toBe(false);
        expect(bridge.log).toEqual(['get_system_info', 'check_hyprland_in_repos']);
    });

    it('a finished run\'s dialog, opened again after "Done!", offers a new run', async () => {
        const { setup, bridge } = await ended('Hyprland built and installed successfully!');
        setup.finishInstall();
        await settle();
        setup.openInstall();
        expect(view(setup)).toEqual(['options', null]);
        bridge.answers.install_hyprland_deps = null;
        await setup.installDependencies();
        expect(bridge.log).toContain('install_hyprland_deps');
    });

    it('a dependency install\'s end, opened again, still offers the build', async () => {
        const { setup } = await ended('Dependencies installed! Ready to build.');
        setup.closeInstall();
        setup.openInstall();
        expect(view(setup)).toEqual(['progress', 'continue']);
    });

    it('nothing closes the dialog while a run goes on', async () => {
        const [held, answer] = hold();
        const { setup } = await setupWith({ install_hyprland_deps: answer });
        const run = setup.installDependencies();
        setup.installLogs = ['a line'];
        setup.closeInstall();
        setup.closeInstallByOverlay();
        setup.dismissInstall();
        setup.finishInstall();
        expect([setup.installModalOpen, setup.installLogs]).toEqual([true, ['a line']]);
        held.resolve(null);
        await run;
    });
});

describe('openGuide', () => {
    it('opens the installation guide under the guide host', async () => {
        const { setup, bridge } = await setupWith({});
        setup.openGuide();
        expect(bridge.openedUrls).toEqual([`${GUIDE_HOST}/Getting-Started/Installation/`]);
    });

    it('logs a failure to open it and stays where it is', async () => {
        const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
        const { setup, bridge, show } = await setupWith({});
        bridge.openUrl = () => Promise.reject('link opening refused');
        setup.openGuide();
        await settle();
        expect(errors).toHaveBeenCalledWith('Failed to open the guide:', 'link opening refused');
        expect(show).not.toHaveBeenCalled();
    });
});

describe('rejoinInstall', () => {
    it('shows nothing new when no install runs', async () => {
        const { setup, bridge } = await setupWith({ current_install: null });
        await setup.rejoinInstall();
        expect(bridge.log).toEqual(['current_install']);
        expect([setup.installing, setup.installModalOpen, view(setup)]).toEqual([false, false, ['options', null]]);
    });

    it("shows this Tarnvik's install running with its status and lines, until it has ended", async () => {
        const [ended, answer] = hold();
        const { setup, bridge } = await setupWith({
            current_install: { command: 'install_hyprland_deps', status: 'Installing build dependencies...' },
            wait_for_install: answer,
            get_system_info: NOT_INSTALLED,
            check_hyprland_in_repos: false,
        });
        await setup.rejoinInstall();
        expect([setup.installing, setup.installModalOpen, setup.installStatus, setup.lastRun, view(setup)]).toEqual([
            true,
            true,
            'Installing build dependencies...',
            'deps',
            ['progress', null],
        ]);
        // Its events reach this page too; nothing here starts a second run.
        bridge.emit('install-log', 'Unpacking meson ...');
        await setup.installFromPackages();
        await setup.installDependencies();
        await setup.buildFromSource();
        setup.closeInstall();
        expect(bridge.log).toEqual(['current_install', 'wait_for_install']);
        expect([setup.installModalOpen, setup.installLogs]).toEqual([true, ['Unpacking meson ...']]);

        bridge.emit('install-progress', 'Dependencies installed successfully!');
        ended.resolve(null);
        await settle();
        expect(setup.installing).toBe(false);
        expect(view(setup)).toEqual(['progress', 'continue']);
        expect(bridge.log).toEqual(['current_install', 'wait_for_install', 'get_system_info', 'check_hyprland_in_repos']);
    });

    it("shows another Tarnvik's install running, then offers a run once it has ended", async () => {
        const [ended, answer] = hold();
        const { setup, bridge } = await setupWith({
            current_install: { command: null, status: '' },
            wait_for_install: answer,
            get_system_info: NOT_INSTALLED,
            check_hyprland_in_repos: false,
        });
        await setup.rejoinInstall();
        expect([setup.installing, setup.installStatus, setup.lastRun, view(setup)]).toEqual([
            true,
            'Another Tarnvik is installing Hyprland...',
            null,
            ['progress', null],
        ]);
        ended.resolve(null);
        await settle();
        expect([setup.installing, view(setup)]).toEqual([false, ['options', null]]);
        expect(bridge.log).toContain('get_system_info');
    });

    it("shows the refusal of this Tarnvik's install that it waited for", async () => {
        const [ended, answer] = hold();
        const { setup, show } = await setupWith({
            current_install: { command: 'install_hyprland_package', status: 'Installing Hyprland via apt...' },
            wait_for_install: answer,
            get_system_info: NOT_INSTALLED,
            check_hyprland_in_repos: false,
        });
        await setup.rejoinInstall();
        ended.resolve(new Refusal('E: Unable to locate package hyprland\n'));
        await settle();
        expect(setup.installing).toBe(false);
        expect(setup.installError).toEqual({ lead: 'Installation failed: ', text: 'E: Unable to locate package hyprland\n' });
        expect(view(setup)).toEqual(['progress', 'close']);
        expect(show.mock.calls).toEqual([['Installation failed: E: Unable to locate package hyprland\n', 'error']]);
    });

    it('only logs a refused question', async () => {
        const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
        const { setup } = await setupWith({ current_install: new Refusal('Command current_install not found') });
        await setup.rejoinInstall();
        expect(errors).toHaveBeenCalledWith('Failed to ask for a running install:', 'Command current_install not found');
        expect([setup.installing, setup.installModalOpen]).toEqual([false, false]);
    });
});
