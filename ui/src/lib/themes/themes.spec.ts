import { describe, expect, it, vi } from 'vitest';
import { AccountState } from '../auth/account.svelte';
import { generateConfigText } from '../settings/config_text';
import { defaultSettings, settingsToJson, type Settings } from '../settings/model';
import { deferred, FakeBridge, Refusal, settle } from '../../testing/fake_bridge';
import { FakeFetch, json, raw, unreachable, type FetchAnswer, type SentRequest } from '../../testing/fake_fetch';
import { FakeTokenStore, MemoryStorage } from '../../testing/fake_stores';
import { ThemeServer } from './theme_server';
import { ThemeState } from './themes.svelte';
import type { Theme } from './types';

const NORD: Theme = {
    name: 'Nord',
    description: 'Cool blues',
    settings: { general: { gaps_in: 3, active_border_color: '#88c0d0' } },
    config: 'general {\n    gaps_in = 3\n}\nexec-once = waybar\n',
};
const PLAIN: Theme = { name: 'Plain', settings: { decoration: { rounding: 0 } } };

class Model {
    settings: Settings = defaultSettings();
    generateConfigText = () => generateConfigText(this.settings);
}

function themeState(
    answer: FetchAnswer | ((r: SentRequest) => FetchAnswer | Promise<FetchAnswer>) = json(200, []),
    commands: Record<string, unknown> = { write_config: null, reload_hyprland: 'ok' },
) {
    const fake = new FakeFetch(answer);
    const bridge = new FakeBridge(commands);
    const show = vi.fn();
    const model = new Model();
    const server = new ThemeServer(fake.fetch, 'https://t.test');
    const login = new AccountState(server, new FakeTokenStore(), new MemoryStorage(), vi.fn());
    login.authToken = 'tok-1';
    const state = new ThemeState(server, bridge.backend(), show, model, login);
    return { state, fake, bridge, show, model, login };
}

describe('loadThemes', () => {
    it('shows the spinner while loading and replaces the list on success, silently', async () => {
        const answer = deferred<FetchAnswer>();
        const { state, show } = themeState(() => answer.promise);
        const loading = state.loadThemes();
        expect(state.themesLoading).toBe(true);
        answer.resolve(json(200, [NORD, PLAIN]));
        await loading;
        expect(state.themesLoading).toBe(false);
        expect(state.themes.map((t) => t.name)).toEqual(['Nord', 'Plain']);
        expect(show).not.toHaveBeenCalled();
    });

    it.each([
        [json(503, []), 'Failed to load themes'],
        [unreachable, 'Failed to load library: Load failed'],
    ])('keeps the earlier cards when a load fails (%j)', async (failure, text) => {
        let next: FetchAnswer = json(200, [NORD]);
        const { state, show } = themeState(() => next);
        await state.loadThemes();
        next = failure;
        await state.loadThemes();
        expect(state.themes.map((t) => t.name)).toEqual(['Nord']);
        expect(state.themesLoading).toBe(false);
        expect(show).toHaveBeenCalledExactlyOnceWith(text, 'error');
    });

    it('lets overlapping loads each replace the list; the first to end clears the spinner', async () => {
        const answers = [deferred<FetchAnswer>(), deferred<FetchAnswer>()];
        let n = 0;
        const { state } = themeState(() => answers[n++].promise);
        const first = state.loadThemes();
        const second = state.loadThemes();
        answers[1].resolve(json(200, [PLAIN]));
        await second;
        expect(state.themesLoading).toBe(false);
        expect(state.themes.map((t) => t.name)).toEqual(['Plain']);
        answers[0].resolve(json(200, [NORD]));
        await first;
        expect(state.themes.map((t) => t.name)).toEqual(['Nord']);
    });
});

describe('theme detail', () => {
    it('opens on a theme and keeps it selected after closing', () => {
        const { state } = themeState();
        state.openThemeDetail(NORD);
        expect([state.themeDetailOpen, state.selectedTheme]).toEqual([true, NORD]);
        state.closeThemeDetail();
        expect([state.themeDetailOpen, state.selectedTheme]).toEqual([false, NORD]);
    });
});

describe('installTheme', () => {
    it('installs a theme without a configuration text at once: merge, no write, reload', async () => {
        const { state, bridge, show, model } = themeState();
        state.openThemeDetail(PLAIN);
        await state.installTheme(PLAIN);
        expect(state.pendingTheme).toBeNull();
        expect(bridge.log).toEqual(['reload_hyprland']);
        expect(model.settings.decoration).toEqual({ ...defaultSettings().decoration, rounding: 0 });
        expect(model.settings.general).toEqual(defaultSettings().general);
        expect(show).toHaveBeenCalledExactlyOnceWith('Theme "Plain" installed!', 'success');
        expect(state.themeDetailOpen).toBe(false);
    });

    it('asks first for a theme with a configuration text; cancelling changes nothing', async () => {
        const { state, bridge, show, model } = themeState();
        const installing = state.installTheme(NORD);
        await settle();
        expect(state.pendingTheme).toBe(NORD);
        expect(bridge.calls).toEqual([]);
        state.cancelInstall();
        await installing;
        expect(state.pendingTheme).toBeNull();
        expect(bridge.calls).toEqual([]);
        expect(model.settings).toEqual(defaultSettings());
        expect(show).not.toHaveBeenCalled();
    });

    it('writes the text unchanged, then reloads, once confirmed', async () => {
        const { state, bridge, show, model } = themeState();
        const installing = state.installTheme(NORD);
        await settle();
        state.confirmInstall();
        await installing;
        expect(bridge.calls).toEqual([
            { cmd: 'write_config', args: { content: NORD.config } },
            { cmd: 'reload_hyprland', args: {} },
        ]);
        expect(model.settings.general).toEqual({ ...defaultSettings().general, gaps_in: 3, active_border_color: '#88c0d0' });
        expect(show).toHaveBeenCalledExactlyOnceWith('Theme "Nord" installed!', 'success');
    });

    it.each([
        [
            'the reload fails',
            { write_config: null, reload_hyprland: new Refusal('Hyprland is not running') },
            ['write_config', 'reload_hyprland'],
        ],
        [
            'the write fails',
            { write_config: new Refusal('Failed to write config: Permission denied (os error 13)') },
            ['write_config'],
        ],
    ])('stops with an error when %s, keeping what was done', async (_name, commands, log) => {
        const { state, bridge, show, model } = themeState(json(200, []), commands);
        state.openThemeDetail(NORD);
        const installing = state.installTheme(NORD);
        await settle();
        state.confirmInstall();
        await installing;
        expect(bridge.log).toEqual(log);
        const refusal = (Object.values(commands).find((a) => a instanceof Refusal) as Refusal).text;
        expect(show).toHaveBeenCalledExactlyOnceWith(`Failed to install theme: ${refusal}`, 'error');
        expect(model.settings.general.gaps_in).toBe(3);
        expect(state.themeDetailOpen).toBe(true);
    });

    it('cancels an install still waiting when another one asks', async () => {
        const { state, bridge, show } = themeState();
        const first = state.installTheme(NORD);
        await settle();
        const other = { ...NORD, name: 'Other' };
        const second = state.installTheme(other);
        await first;
        expect(state.pendingTheme).toBe(other);
        state.confirmInstall();
        await second;
        expect(bridge.log).toEqual(['write_config', 'reload_hyprland']);
        expect(show).toHaveBeenCalledExactlyOnceWith('Theme "Other" installed!', 'success');
    });

    it('leaves the model alone for a theme without settings and names a theme without a name', async () => {
        const { state, show, model } = themeState();
        await state.installTheme({ config: '' });
        expect(model.settings).toEqual(defaultSettings());
        expect(show).toHaveBeenCalledWith('Theme "Untitled" installed!', 'success');
    });
});

describe('publishTheme', () => {
    it('sends the name as typed, the generated text and the model of this moment', async () => {
        const { state, fake, show, model } = themeState(json(201, { id: 9 }));
        model.settings.general.gaps_in = 14;
        state.publishModalOpen = true;
        state.publishName = '  My Theme  ';
        state.publishDescription = '';
        const expectedConfig = generateConfigText(model.settings);
        const expectedSettings = settingsToJson(model.settings);

        const publishing = state.publishTheme();
        model.settings.general.gaps_in = 40;
        await publishing;

        expect(fake.requests).toHaveLength(1);
        const [request] = fake.requests;
        expect(request.headers.authorization).toBe('Bearer tok-1');
        const config = JSON.stringify(expectedConfig);
        const body = `{"name":"  My Theme  ","description":"","config":${config},"settings":${expectedSettings}}`;
        expect(request.body).toBe(body);
        expect(show).toHaveBeenCalledExactlyOnceWith('Theme published successfully!', 'success');
        expect([state.publishModalOpen, state.publishName, state.publishDescription]).toEqual([false, '', '']);
        // The library is not reloaded.
        expect(fake.requests.filter((r) => r.method === 'GET')).toEqual([]);
    });

    it.each([
        [
            'without a token',
            null,
            'Nord',
            'Please login to publish themes',
            { publishModalOpen: false, loginModalOpen: true },
        ],
        [
            'with a blank name',
            'tok-1',
            ' \t ',
            'Please enter a theme name',
            { publishModalOpen: true, loginModalOpen: false },
        ],
        [
            'with an empty name',
            'tok-1',
            '',
            'Please enter a theme name',
            { publishModalOpen: true, loginModalOpen: false },
        ],
    ])('refuses %s and sends nothing', async (_name, token, name, text, flags) => {
        const { state, fake, show, login } = themeState(json(201, {}));
        login.authToken = token;
        state.publishModalOpen = true;
        state.publishName = name;
        await state.publishTheme();
        expect(fake.requests).toEqual([]);
        expect(show).toHaveBeenCalledExactlyOnceWith(text, 'error');
        expect({ publishModalOpen: state.publishModalOpen, loginModalOpen: login.loginModalOpen }).toEqual(flags);
    });

    it.each([
        [raw(201, ''), /^Failed to publish: .+/],
        [json(401, { message: 'Token expired' }), /^Failed to publish: Token expired$/],
    ])('keeps the dialog and its fields when the publish fails (%j)', async (answer, text) => {
        const { state, show, login } = themeState(answer);
        state.publishModalOpen = true;
        state.publishName = 'Nord';
        state.publishDescription = 'Blue';
        await state.publishTheme();
        expect(show.mock.calls).toEqual([[expect.stringMatching(text), 'error']]);
        expect([state.publishModalOpen, state.publishName, state.publishDescription]).toEqual([true, 'Nord', 'Blue']);
        // A refused token does not log out.
        expect(login.authToken).toBe('tok-1');
    });

    it('switches from the logged-out notice to the chosen account dialog', () => {
        const { state, login } = themeState();
        for (const [go, flag] of [
            [state.publishToLogin, 'loginModalOpen'],
            [state.publishToRegister, 'registerModalOpen'],
        ] as const) {
            login.loginModalOpen = login.registerModalOpen = false;
            state.openPublish();
            go();
            expect(state.publishModalOpen).toBe(false);
            expect(login[flag]).toBe(true);
        }
    });
});
