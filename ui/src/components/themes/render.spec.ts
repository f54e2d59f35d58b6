// What the theme and account components draw for a given state, rendered
// to HTML on the server side (no DOM here).
import { describe, expect, it } from 'vitest';
import type { ThemeState } from '../../lib/themes/themes.svelte';
import type { Theme } from '../../lib/themes/types';
import { drawn, fakePage } from '../../testing/page';
import AccountArea from '../shell/AccountArea.svelte';
import ConfirmThemeInstallModal from '../dialogs/ConfirmThemeInstallModal.svelte';
import LoginModal from '../dialogs/LoginModal.svelte';
import PublishThemeModal from '../dialogs/PublishThemeModal.svelte';
import RegisterModal from '../dialogs/RegisterModal.svelte';
import ThemeDetailModal from '../dialogs/ThemeDetailModal.svelte';
import ThemeBuilderPanel from '../panels/ThemeBuilderPanel.svelte';
import ThemeLibraryPanel from '../panels/ThemeLibraryPanel.svelte';

const ENTITIES: Record<string, string> = { times: '\u00d7', amp: '&', lt: '<', gt: '>', quot: '"' };

/** The visible text: markup and comments removed, character references read, blanks collapsed. */
const textOf = (html: string) =>
    html
        .replace(/<!--.*?-->/g, '')
        .replace(/<[^>]+>/g, ' ')
        .replace(/&#x([0-9a-f]+);/gi, (_m, hex: string) => String.fromCodePoint(parseInt(hex, 16)))
        .replace(/&(\w+);/g, (m, name: string) => ENTITIES[name] ?? m)
        .replace(/\s+/g, ' ')
        .trim();

describe('theme library panel', () => {
    it.each<[string, (t: ThemeState) => void, string[], string[]]>([
        ['loading', (t) => (t.themesLoading = true), ['Loading themes...'], ['No themes available']],
        ['empty', () => {}, ['No themes available', 'Be the first to publish a theme!', 'Create Theme'], ['Loading']],
        [
            'listed',
            (t) => (t.themes = [{ name: 'Nord', description: 'Cool blues' }, { description: '' }, { name: 'Gruvbox' }]),
            ['Nord Cool blues Install', 'No description Install', 'Gruvbox No description Install'],
            ['No themes available', 'Loading'],
        ],
    ])('%s', (_name, arrange, shown, hidden) => {
        const { themes } = fakePage();
        arrange(themes);
        const text = textOf(drawn(ThemeLibraryPanel, themes));
        expect(text.startsWith('Browse Themes Refresh')).toBe(true);
        for (const part of shown) expect(text).toContain(part);
        for (const part of hidden) expect(text).not.toContain(part);
    });

    it('keeps the order of the list', () => {
        const { themes } = fakePage();
        themes.themes = [{ name: 'B' }, { name: 'A' }, { name: 'C' }];
        const html = drawn(ThemeLibraryPanel, themes);
        expect([...html.matchAll(/<h3[^>]*>([^<]*)<\/h3>/g)].map((m) => m[1])).toEqual(['B', 'A', 'C']);
    });
});

describe('theme detail dialog', () => {
    const detail = (theme: Theme) => {
        const { themes } = fakePage();
        themes.openThemeDetail(theme);
        return drawn(ThemeDetailModal, themes);
    };

    it('shows every part of a full theme', () => {
        const html = detail({
            name: 'Nord',
            description: 'Cool blues',
            author: { username: 'ola' },
            likes: 12,
            installs: 340,
            settings: { general: { gaps_in: 0 }, decoration: { rounding: 6 } },
        });
        expect(textOf(html)).toBe(
            'Nord × Cool blues By ola ❤ 12 likes ⬇ 340 installs ' +
                'Settings Gaps: 0px / 10px Border: 2px Rounding: 6px Blur: Disabled Cancel Install Theme',
        );
        expect(html).toContain('<strong>ola</strong>');
    });

    it('leaves out the author line and the settings of a bare theme', () => {
        expect(textOf(detail({}))).toBe('× No description available ❤ 0 likes ⬇ 0 installs Cancel Install Theme');
    });

    it('names an author without a user name "Unknown"', () => {
        expect(detail({ author: {} })).toContain('By <strong>Unknown</strong>');
    });
});

describe('install confirmation', () => {
    it('shows the whole configuration text unchanged, escaped as text', () => {
        const { themes } = fakePage();
        const config = 'general {\n    gaps_in = 3\n}\n# <script>alert(1)</script> & more\n';
        void themes.installTheme({ name: 'Nord', config });
        const html = drawn(ConfirmThemeInstallModal, themes);
        expect(html).toContain('Install "Nord"?');
        const pre = /<pre class="config-text[^"]*">([\s\S]*?)<\/pre>/.exec(html)?.[1];
        expect(pre?.replace(/&lt;/g, '<').replace(/&amp;/g, '&')).toBe(config);
        themes.cancelInstall();
    });
});

describe('account', () => {
    it('shows Login and Register while logged out, the user and Logout while logged in', () => {
        const { account } = fakePage();
        expect(textOf(drawn(AccountArea, account))).toBe('Login Register');
        account.currentUser = { username: 'alice' };
        expect(textOf(drawn(AccountArea, account))).toBe('👤 alice Logout');
    });

    it.each([
        [LoginModal, 'Login to Tarnvik', 'Login', 'Logging in...'],
        [RegisterModal, 'Create Account', 'Create Account', 'Creating...'],
    ] as const)('%# shows its error only when there is one, and its busy label', (modal, title, idle, busy) => {
        const { account } = fakePage();
        const draw = () => drawn(modal, account);
        let html = draw();
        expect(textOf(html).startsWith(title)).toBe(true);
        expect(html).not.toContain('auth-error');
        expect(html).toContain(`>${idle}</button>`);

        account.authError = 'Invalid credentials';
        account.authBusy = true;
        html = draw();
        expect(html).toMatch(/class="auth-error[^"]*"[^>]*>Invalid credentials</);
        expect(html).toMatch(new RegExp(`<button class="btn primary"[^>]* disabled[^>]*>${busy}</button>`));
    });
});

describe('publish dialog', () => {
    it.each([
        [true, 'Publish Theme Theme Name Description Cancel Publish'],
        [false, 'Publish Theme You need to be logged in to publish themes. Login Register'],
    ])('logged in %s', (loggedIn, text) => {
        const { themes, account } = fakePage();
        account.currentUser = loggedIn ? { username: 'alice' } : null;
        expect(textOf(drawn(PublishThemeModal, themes))).toBe(text);
    });
});

describe('theme builder', () => {
    it('styles the two demo windows from the model', () => {
        const { settings } = fakePage();
        settings.settings.decoration.rounding = 0;
        settings.settings.decoration.shadow_enabled = false;
        const html = drawn(ThemeBuilderPanel, settings);
        const styleOf = (title: string) => new RegExp(`style="([^"]*)"[^>]*data-window="${title}"`).exec(html)?.[1];
        expect(styleOf('Active Window')).toContain('border-radius: 0px');
        expect(styleOf('Active Window')).toContain('box-shadow: none');
        expect(styleOf('Inactive Window')).toContain('border-color: #3b4261');
        expect(textOf(html)).toContain('Theme Actions Publish to Library Save Locally Export Config');
    });
});
