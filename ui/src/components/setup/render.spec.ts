// What the Setup panel and the install dialog draw for a given state,
// rendered to HTML on the server side (no DOM here).
import { describe, expect, it } from 'vitest';
import type { SystemInfo } from '../../lib/commands';
import { GUIDE_URL } from '../../lib/config';
import type { SetupState } from '../../lib/setup/setup.svelte';
import { SYSTEM_INFO } from '../../testing/fake_bridge';
import { drawn, fakePage } from '../../testing/page';
import InstallModal from '../dialogs/InstallModal.svelte';
import SetupPanel from '../panels/SetupPanel.svelte';

const HEADING = 'System Setup Configure your Hyprland environment';

function setupState(info: Partial<SystemInfo> | null, inRepos = false): SetupState {
    const { setup } = fakePage();
    setup.systemLoading = false;
    setup.systemInfo = info ? { ...SYSTEM_INFO, ...info } : null;
    setup.inRepos = inRepos;
    return setup;
}

const markup = (body: string) => body.replace(/<!--[\s\S]*?-->/g, '');
const panel = (setup: SetupState) => markup(drawn(SetupPanel, setup));
const dialog = (setup: SetupState) => markup(drawn(InstallModal, setup));

const ENTITIES: Record<string, string> = { times: '\u00d7', amp: '&', lt: '<', gt: '>', quot: '"', '#39': "'" };

/** The visible text: markup removed, character references read, blanks collapsed. */
const textOf = (html: string) =>
    html
        .replace(/<[^>]+>/g, ' ')
        .replace(/&#x([0-9a-f]+);/gi, (_m, hex: string) => String.fromCodePoint(parseInt(hex, 16)))
        .replace(/&(#?\w+);/g, (m, name: string) => ENTITIES[name] ?? m)
        .replace(/\s+/g, ' ')
        .trim();

/** Opening tags of the element kind whose attributes hold every fragment. */
const tags = (html: string, tag: string, ...fragments: string[]) =>
    [...html.matchAll(new RegExp(`<${tag}\\b[^>]*>`, 'g'))]
        .map((m) => m[0])
        .filter((t) => fragments.every((f) => t.includes(f)));

/** The inner markup of the first element carrying the class. */
function inner(html: string, cls: string): string {
    const m = new RegExp(`<(\\w+)[^>]*class="(?:[^"]*\\s)?${cls}(?:\\s[^"]*)?"[^>]*>([\\s\\S]*?)</\\1>`).exec(html);
    if (!m) throw new Error(`no element with class ${cls}`);
    return m[2];
}

const NOT_INSTALLED: Partial<SystemInfo> = { hyprland_installed: false, hyprland_version: '', hyprland_running: false };

describe('the Setup panel', () => {
    it('shows "Detecting system..." while detecting, and only its heading after a failed first detection', () => {
        const loading = setupState(SYSTEM_INFO);
        loading.systemLoading = true;
        expect(textOf(panel(loading))).toBe(`${HEADING} Detecting system...`);
        expect(textOf(panel(setupState(null)))).toBe(HEADING);
    });

    it('on an apt machine without Hyprland in its repos: the four cards and the build card', () => {
        expect(textOf(panel(setupState(NOT_INSTALLED)))).toBe(
            `${HEADING} ` +
                '\u{1F534} System Detected Distribution Debian GNU/Linux Version 12 Package Manager apt ' +
                "⚠️ Hyprland Status Not Installed Hyprland is required to use Tarnvik's full features. " +
                '\u26A1 Quick Actions \u{1F528} Build Hyprland ' +
                '\u{1F9EA} Compatibility Hyprland in repos No Build from source Supported Package manager apt ' +
                '💡 Building Hyprland on Debian GNU/Linux ' +
                "Hyprland is not available in Debian GNU/Linux's official repositories. " +
                'We can automatically build it from source, which takes about 10-15 minutes. ' +
                '1 Install build dependencies 2 Clone Hyprland source code 3 Compile and install ' +
                'Start Installation Wizard',
        );
    });

    it('joins the build card\'s two sentences with exactly one blank', () => {
        expect(inner(panel(setupState(NOT_INSTALLED)), 'build-text')).toBe(
            "Hyprland is not available in Debian GNU/Linux's official repositories. " +
                'We can automatically build it from source, which takes about 10-15 minutes.',
        );
    });

    it('with Hyprland installed and running: its version, "Running" in the success colour, "Refresh Status"', () => {
        const html = panel(setupState({ distro_id: 'pop', distro_name: 'Pop!_OS', distro_version: '' }, true));
        expect(textOf(html)).toBe(
            `${HEADING} ` +
                '\u{1F7E0} System Detected Distribution Pop!_OS Version N/A Package Manager apt ' +
                '✅ Hyprland Status Installed Version 0.45.2 Status Running ' +
                '\u26A1 Quick Actions \u{1F504} Refresh Status ' +
                '\u{1F9EA} Compatibility Hyprland in repos Yes Build from source Supported Package manager apt',
        );
        expect(tags(html, 'section', 'setup-card', 'tone-success')).toHaveLength(1);
        expect(tags(html, 'section', 'tone-warning')).toHaveLength(0);
        expect(tags(html, 'span', 'info-value', 'tone-success')).toHaveLength(1);
        expect(tags(html, 'span', 'badge-success')).toHaveLength(4);
    });

    it('with Hyprland installed but stopped: "Not Running" and the hint to start it', () => {
        const text = textOf(panel(setupState({ hyprland_running: false })));
        expect(text).toContain(
            'Status Not Running \u26A1 Quick Actions \u{1F504} Refresh Status Start Hyprland to begin configuring.',
        );
    });

    it('for an unknown package manager: the manual hint and the guide link, drawn like the buttons', () => {
        const html = panel(
            setupState({
                ...NOT_INSTALLED,
                distro_id: 'unknown',
                distro_name: 'Unknown',
                package_manager: 'unknown',
                build_supported: false,
            }),
        );
        const text = textOf(html);
        expect(text).toContain('\u{1F427} System Detected Distribution Unknown');
        expect(text).toContain('Quick Actions Manual installation required for Unknown. \u{1F4D6} View Guide');
        expect(text).toContain('Hyprland in repos No Build from source Manual Package manager unknown');
        expect(text).not.toContain('Building Hyprland on');
        expect(tags(html, 'a', 'action-btn', `href="${GUIDE_URL}"`)).toHaveLength(1);
        expect(tags(html, 'span', 'badge-plain', 'small')).toHaveLength(1);
        expect(tags(html, 'span', 'badge-error', 'small')).toHaveLength(1);
    });

    it.each([
        ['pacman', true, 'install', 'Install Hyprland'],
        ['apt', true, 'install', 'Install Hyprland'],
        ['apt', false, 'build', 'Build Hyprland'],
    ])('on %s (in repos %s) the %s button is disabled only while installing', (pm, inRepos, action, label) => {
        const setup = setupState({ ...NOT_INSTALLED, package_manager: pm, build_supported: pm === 'apt' }, inRepos);
        const button = () => tags(panel(setup), 'button', `data-action="${action}"`);
        expect(textOf(panel(setup))).toContain(label);
        expect(button()).toHaveLength(1);
        expect(button()[0]).not.toContain('disabled');
        setup.installing = true;
        expect(button()[0]).toContain('disabled');
        // The wizard only opens the dialog, so it stays enabled.
        const wizard = tags(panel(setup), 'button', 'class="btn primary"');
        expect(wizard).toHaveLength(action === 'build' ? 1 : 0);
        for (const tag of wizard) expect(tag).not.toContain('disabled');
    });

    it('escapes detected texts', () => {
        const text = panel(setupState({ ...NOT_INSTALLED, distro_name: '<img src=x onerror=alert(1)>' }));
        expect(text).not.toContain('<img');
        expect(text).toContain('&lt;img src=x onerror=alert(1)>');
    });
});

describe('the install dialog', () => {
    const OPTIONS =
        'Install Hyprland × ' +
        "Hyprland will be built from source since it's not available in your distribution's repositories. " +
        'This process requires sudo privileges and takes about 10-15 minutes. ' +
        '\u{1F4E6} Step 1: Install Dependencies Install all required build tools and libraries (~2 min) ' +
        '\u{1F528} Step 2: Build Hyprland Clone and compile Hyprland from source (~10-15 min) ' +
        '⚠️ Note: You may be prompted for your password. ' +
        'Building from source is not officially supported by Ubuntu and may break with system updates. ' +
        'Cancel Start Installation';

    it('opens on the options, in the large box', () => {
        const html = dialog(setupState(NOT_INSTALLED));
        expect(textOf(html)).toBe(OPTIONS);
        expect(tags(html, 'div', 'modal modal-large')).toHaveLength(1);
        expect(html).toContain('<strong>Note:</strong> You may be prompted for your password. Building');
    });

    it('while running: no close button, the turning spinner, the status and the lines, the last one brightest', () => {
        const setup = setupState(NOT_INSTALLED);
        setup.installing = true;
        setup.installStatus = 'Installing build dependencies...';
        setup.installLogs = ['Reading package lists...', '', '<b>not markup</b>'];
        const html = dialog(setup);
        expect(textOf(html)).toBe(
            'Install Hyprland Installing build dependencies... Reading package lists... <b>not markup</b>',
        );
        expect(tags(html, 'span', 'spinner-ring', 'turning')).toHaveLength(1);
        expect(tags(html, 'div', 'log-line')).toHaveLength(3);
        expect(tags(html, 'div', 'log-line', 'latest')).toHaveLength(1);
        expect(html).toContain('&lt;b>not markup&lt;/b></div>');
        expect(tags(html, 'button')).toHaveLength(0);
    });

    it('while a run has no lines yet: the progress view with an empty log box', () => {
        const setup = setupState(NOT_INSTALLED);
        setup.installing = true;
        setup.installStatus = 'Starting installation...';
        expect(textOf(dialog(setup))).toBe('Install Hyprland Starting installation...');
    });

    it.each([
        ['Dependencies installed successfully!', 'Close Continue: Build Hyprland', 'btn primary'],
        ['Dependencies installed! Ready to build.', 'Close Continue: Build Hyprland', 'btn primary'],
        ['Hyprland built and installed successfully!', 'Done!', 'btn success'],
        ['Building Hyprland from source (this takes 10-15 minutes)...', 'Close Retry', 'btn primary'],
    ])('after "%s": %s', (status, buttons, mainLook) => {
        const setup = setupState(NOT_INSTALLED);
        setup.installStatus = status;
        setup.installLogs = ['last line'];
        const html = dialog(setup);
        expect(textOf(html)).toBe(`Install Hyprland × ${status} last line ${buttons}`);
        expect(tags(html, 'span', 'spinner-ring')[0]).not.toContain('turning');
        expect(tags(html, 'button', mainLook)).toHaveLength(1);
    });

    it('once a package install has ended: its status, and only the close button', () => {
        const setup = setupState(NOT_INSTALLED, true);
        setup.lastRun = 'package';
        setup.installStatus = 'Hyprland installed successfully!';
        expect(textOf(dialog(setup))).toBe('Install Hyprland × Hyprland installed successfully!');
    });

    it('once a package install was refused: its failure text in the error look, a line a row, and Close', () => {
        const setup = setupState(NOT_INSTALLED, true);
        setup.lastRun = 'package';
        setup.installStatus = 'Installing Hyprland via apt...';
        setup.installError = {
            lead: 'Installation failed: ',
            text: 'E: Failed to fetch http://deb.debian.org/a  404\nE: Failed to fetch <b>b</b>\n',
        };
        const html = dialog(setup);
        expect(textOf(html)).toBe(
            'Install Hyprland × Installation failed: E: Failed to fetch http://deb.debian.org/a 404 ' +
                'E: Failed to fetch <b>b</b> Close',
        );
        expect(tags(html, 'div', 'install-failure', 'role="alert"')).toHaveLength(1);
        expect([...html.matchAll(/class="failure-line(?: [^"]*)?">([^<]*)</g)].map((m) => m[1])).toEqual([
            'E: Failed to fetch http://deb.debian.org/a  404',
            'E: Failed to fetch &lt;b>b&lt;/b>',
        ]);
        // Neither the stopped spinner nor the last progress text reads as a run still going.
        expect(tags(html, 'span', 'spinner-ring')).toEqual([]);
        expect(html).not.toContain('log-box');
    });

    it('a refused build keeps its lines under its failure, with Close and Retry', () => {
        const setup = setupState(NOT_INSTALLED);
        setup.lastRun = 'build';
        setup.installStatus = 'Starting Hyprland build (this may take 10-15 minutes)...';
        setup.installLogs = ['[stderr] cmake: command not found'];
        setup.installError = { lead: 'Build failed: ', text: 'Build failed - check the logs for details' };
        expect(textOf(dialog(setup))).toBe(
            'Install Hyprland × Build failed: Build failed - check the logs for details ' +
                '[stderr] cmake: command not found Close Retry',
        );
    });
});
