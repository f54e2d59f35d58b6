// What the Setup panel and the install dialog show for a given state. Plain
// functions, so every choice is checked without drawing anything.

import type { SystemInfo } from '../commands';

/** Icons are HTML character references, drawn as markup. */
const DISTRO_ICONS = new Map<string, string>([
    ['ubuntu', '&#x1F7E0;'],
    ['debian', '&#x1F534;'],
    ['arch', '&#x1F535;'],
    ['fedora', '&#x1F7E2;'],
    ['opensuse', '&#x1F7E2;'],
    ['manjaro', '&#x1F7E2;'],
    ['pop', '&#x1F7E0;'],
    ['linuxmint', '&#x1F7E2;'],
]);

/** The penguin, for every distribution outside the table. */
export const OTHER_DISTRO_ICON = '&#x1F427;';

/** The icon of a `distro_id`, matched whole and exactly. */
export function distroIcon(distroId: string): string {
    return DISTRO_ICONS.get(distroId) ?? OTHER_DISTRO_ICON;
}

/** An empty version shows as "N/A". */
export function versionText(version: string): string {
    return version === '' ? 'N/A' : version;
}

export type PanelView = 'loading' | 'cards' | 'nothing';

/** A failed first detection leaves the panel with its heading alone. */
export function panelView(systemLoading: boolean, systemInfo: SystemInfo | null): PanelView {
    if (systemLoading) return 'loading';
    return systemInfo ? 'cards' : 'nothing';
}

export type QuickAction = 'refresh' | 'install' | 'build' | 'manual';

/** The one thing the Quick Actions card offers. */
export function quickAction(info: SystemInfo, inRepos: boolean): QuickAction {
    if (info.hyprland_installed) return 'refresh';
    if (inRepos) return 'install';
    if (info.build_supported) return 'build';
    return 'manual';
}

/** The build card sits under the grid only when building is the way in. */
export function showsBuildCard(info: SystemInfo, inRepos: boolean): boolean {
    return !info.hyprland_installed && !inRepos && info.build_supported;
}

/** "close" alone: a failed package install, whose one way on is to close. */
export type EndButtons = 'continue' | 'done' | 'retry' | 'close';

/**
 * The end buttons follow the status text alone. "Dependencies installed
 * successfully!" holds both words, so the dependency test must come first.
 */
export function endButtons(status: string): EndButtons {
    if (status.includes('Dependencies installed')) return 'continue';
    if (status.includes('successfully')) return 'done';
    return 'retry';
}

/** Which command the last run called. */
export type InstallRun = 'package' | 'deps' | 'build';

/** A refused run: the flow's lead-in and the refusal's text. */
export interface InstallFailure {
    lead: string;
    text: string;
}

export interface InstallDialogState {
    installing: boolean;
    installLogs: readonly string[];
    lastRun: InstallRun | null;
    /** The last run's refusal, until a run starts or "Close" empties the dialog. */
    installError: InstallFailure | null;
}

export type DialogView = 'options' | 'progress';

/**
 * A package install sends no output lines; once it has ended the dialog keeps
 * its status rather than falling back to the options, which describe the build.
 * A refused run shows its failure, with or without lines.
 */
export function dialogView(s: InstallDialogState): DialogView {
    if (s.installing || s.lastRun === 'package' || s.installError) return 'progress';
    return s.installLogs.length === 0 ? 'options' : 'progress';
}

/** The end buttons, or null while they do not show. */
export function dialogEndButtons(s: InstallDialogState & { installStatus: string }): EndButtons | null {
    if (s.installing) return null;
    // "Retry" starts the dependency install, which is no retry of a package install.
    if (s.installError && s.lastRun === 'package') return 'close';
    if (s.installLogs.length === 0 && !s.installError) return null;
    return endButtons(s.installStatus);
}

/** A refusal's text as the lines it holds; its final line end starts no line of its own. */
export function failureLines(text: string): string[] {
    if (text === '') return [];
    return text.replace(/\r?\n$/, '').split(/\r?\n/);
}
