import { errorText, type Backend, type InstallCommand, type SystemInfo } from '../commands';
import { GUIDE_URL } from '../config';
import { appendLines } from './install_log';
import type { Connection } from '../shell/connection.svelte';
import type { ShowToast } from '../shell/toast.svelte';
import { dialogEndButtons, dialogView, distroIcon, endButtons, type InstallFailure, type InstallRun } from './views';

/** The install dialog keeps only this many output lines. */
export const MAX_INSTALL_LOGS = 50;

/** The status of an install that another Tarnvik runs: its texts do not reach this page. */
export const ELSEWHERE_STATUS = 'Another Tarnvik is installing Hyprland...';

const RUN_OF: Record<InstallCommand, InstallRun> = {
    install_hyprland_package: 'package',
    install_hyprland_deps: 'deps',
    build_hyprland_from_source: 'build',
};

/** Each flow's lead-in before a refusal's text. */
const FAILURE_LEAD: Record<InstallRun, string> = {
    package: 'Installation failed: ',
    deps: 'Failed to install dependencies: ',
    build: 'Build failed: ',
};

interface InstallFlow {
    run: InstallRun;
    startText: string;
    call: () => Promise<unknown>;
    onSuccess: () => void | Promise<void>;
    failureLead: string;
}

/** What the machine is, whether Hyprland runs, and the install dialog's state. */
export class SetupState {
    systemInfo = $state<SystemInfo | null>(null);
    systemLoading = $state(true);
    inRepos = $state(false);
    installing = $state(false);
    installStatus = $state('');
    // Replaced whole, never changed in place.
    installLogs = $state.raw<string[]>([]);
    /** The running number of installLogs[0], so each row keeps its key as older lines go. */
    installLogFirst = $state(0);
    installModalOpen = $state(false);
    /** The kind of the last run started; picks the dialog's view once it has ended. */
    lastRun = $state<InstallRun | null>(null);
    /** The last run's refusal, which the dialog shows until a run starts or "Close". */
    installError = $state<InstallFailure | null>(null);

    readonly guideUrl: string;
    readonly distroIcon = distroIcon;

    #backend: Backend;
    #showToast: ShowToast;
    #connection: Connection;

    constructor(backend: Backend, showToast: ShowToast, connection: Connection, guideUrl: string = GUIDE_URL) {
        this.#backend = backend;
        this.#showToast = showToast;
        this.#connection = connection;
        this.guideUrl = guideUrl;
    }

    loadSystemInfo = async () => {
        this.systemLoading = true;
        try {
            this.systemInfo = await this.#backend.invoke('get_system_info');
            switch (this.systemInfo.package_manager) {
                case 'apt':
                    this.inRepos = await this.#backend.invoke('check_hyprland_in_repos');
                    break;
                case 'pacman':
                case 'dnf':
                case 'zypper':
                    this.inRepos = true;
                    break;
            }
        } catch (err) {
            console.error('Failed to load system info:', err);
        } finally {
            this.systemLoading = false;
        }
    };

    checkHyprland = async () => {
        try {
            const running = await this.#backend.invoke('check_hyprland_running');
            this.#connection.hyprlandRunning = running === true;
            if (running === true) this.#showToast('Connected to Hyprland', 'success');
            else this.#showToast('Hyprland not running', 'error');
        } catch {
            this.#connection.hyprlandRunning = false;
            this.#showToast('Failed to check Hyprland status', 'error');
        }
    };

    /** Sends both subscriptions without waiting; a refusal is not reported. */
    subscribe = () => {
        const ignore = () => {};
        this.#backend.listen('install-progress', this.onInstallProgress).catch(ignore);
        this.#backend.listenBatches('install-log', this.onInstallLogs, MAX_INSTALL_LOGS).catch(ignore);
    };

    onInstallProgress = (payload: unknown) => {
        this.installStatus = String(payload);
    };

    /** Lines that arrived together, applied at once: only the last 50 of all count. */
    onInstallLogs = (payloads: readonly unknown[], skipped = 0) => {
        const next = appendLines(this.installLogs, this.installLogFirst, payloads, MAX_INSTALL_LOGS, skipped);
        this.installLogs = next.lines;
        this.installLogFirst = next.first;
    };

    /**
     * A page that comes back (a reload, a crashed web process, another
     * Tarnvik's window) while an install runs shows it running, as the page
     * that started it did, until it has ended; then it detects again. Does
     * not wait for that end.
     */
    rejoinInstall = async () => {
        let running;
        try {
            running = await this.#backend.invoke('current_install');
        } catch (err) {
            console.error('Failed to ask for a running install:', err);
            return;
        }
        if (!running || this.installing) return;
        this.installing = true;
        this.lastRun = running.command ? RUN_OF[running.command] : null;
        this.installError = null;
        this.installLogs = [];
        this.installStatus = running.command ? running.status : ELSEWHERE_STATUS;
        this.installModalOpen = true;
        const run = this.lastRun;
        // Refused with the install's own refusal when this Tarnvik's install failed.
        void this.#backend
            .invoke('wait_for_install')
            .catch((err) => {
                const lead = run ? FAILURE_LEAD[run] : '';
                this.installError = { lead, text: errorText(err) };
                this.#showToast(lead + errorText(err), 'error');
            })
            .finally(() => {
                this.installing = false;
                void this.loadSystemInfo();
            });
    };

    // --- the three install flows

    installFromPackages = async () => {
        const info = this.systemInfo;
        if (!info) return;
        await this.#install({
            run: 'package',
            startText: 'Starting installation...',
            call: () => this.#backend.invoke('install_hyprland_package', { packageManager: info.package_manager }),
            onSuccess: () => this.#redetect('Hyprland installed successfully!'),
            failureLead: FAILURE_LEAD.package,
        });
    };

    installDependencies = () =>
        this.#install({
            run: 'deps',
            startText: 'Installing build dependencies...',
            call: () => this.#backend.invoke('install_hyprland_deps'),
            onSuccess: () => {
                this.installStatus = 'Dependencies installed! Ready to build.';
            },
            failureLead: FAILURE_LEAD.deps,
        });

    buildFromSource = () =>
        this.#install({
            run: 'build',
            startText: 'Building Hyprland from source (this takes 10-15 minutes)...',
            call: () => this.#backend.invoke('build_hyprland_from_source'),
            onSuccess: () => this.#redetect('Hyprland built and installed successfully!'),
            failureLead: FAILURE_LEAD.build,
        });

    // `installing` is the page's one guard against a second run; the buttons
    // that start one are disabled or hidden while it is set.
    #install = async (flow: InstallFlow) => {
        if (this.installing) return;
        this.installing = true;
        this.lastRun = flow.run;
        this.installError = null;
        this.installLogs = [];
        this.installStatus = flow.startText;
        this.installModalOpen = true;
        try {
            let answered = false;
            try {
                await flow.call();
                answered = true;
            } catch (err) {
                this.installError = { lead: flow.failureLead, text: errorText(err) };
                this.#showToast(flow.failureLead + errorText(err), 'error');
            }
            if (answered) await flow.onSuccess();
        } finally {
            this.installing = false;
        }
    };

    /** Detection and the connection check run to their end while `installing` holds. */
    #redetect = async (message: string) => {
        await this.loadSystemInfo();
        await this.checkHyprland();
        this.#showToast(message, 'success');
    };

    // --- the install dialog

    /** Options or progress; read where it is drawn, so it follows every change. */
    get installView() {
        return dialogView(this);
    }

    /** The end buttons by the status text, or null while they do not show. */
    get installEndButtons() {
        return dialogEndButtons(this);
    }

    /**
     * "Build Hyprland" and "Start Installation Wizard": opens the dialog, starts
     * nothing. After a run that ended well it opens on the options, so that a
     * new run can start; a dependency install's end still offers the build.
     */
    openInstall = () => {
        if (!this.installing && !this.installError && endButtons(this.installStatus) === 'done') {
            this.installLogs = [];
            this.lastRun = null;
        }
        this.installModalOpen = true;
    };

    /** "×" and "Cancel": closes and keeps the last run's status and lines. */
    closeInstall = () => {
        if (!this.installing) this.installModalOpen = false;
    };

    /** The overlay closes the install dialog only while nothing is installing. */
    closeInstallByOverlay = () => this.closeInstall();

    /** The end buttons' "Close": the next opening shows the options again. */
    dismissInstall = () => {
        if (this.installing) return;
        this.installLogs = [];
        this.installError = null;
        this.lastRun = null;
        this.installModalOpen = false;
    };

    /** "Done!": closes and detects the system again without waiting. */
    finishInstall = () => {
        if (this.installing) return;
        this.installModalOpen = false;
        void this.loadSystemInfo();
    };

    /** "View Guide": the desktop's browser opens the guide; the page stays. */
    openGuide = () => {
        this.#backend.openUrl(this.guideUrl).catch((err) => console.error('Failed to open the guide:', err));
    };
}
