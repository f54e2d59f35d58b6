import { describe, expect, it, vi } from 'vitest';
import { deferred, FakeBridge, Refusal, settle } from '../../testing/fake_bridge';
import { buildBindLines } from './bind_lines';
import { KeybindsState, type RecordedKeyEvent } from './keybinds.svelte';
import { defaultKeybinds, type Keybind } from './tables';

function editor(answers: Record<string, unknown> = {}, running = true) {
    const bridge = new FakeBridge(answers);
    const show = vi.fn();
    const connection = { running };
    const state = new KeybindsState(bridge.backend(), show, () => connection.running);
    return { bridge, show, state, connection };
}

function filled(answers: Record<string, unknown> = {}, running = true) {
    const e = editor(answers, running);
    e.state.loadDefaultKeybinds();
    return e;
}

type Held = Partial<Pick<RecordedKeyEvent, 'metaKey' | 'shiftKey' | 'ctrlKey' | 'altKey' | 'code' | 'location'>>;

/**
 * A key-down as the window delivers it; `prevented` tells whether its default
 * was suppressed. Its fields are getters on a prototype, as a KeyboardEvent's
 * are, so nothing that copies own fields only can read them.
 */
function keyDown(key: string, held: Held = {}) {
    const fields = { key, code: '', location: 0, metaKey: false, shiftKey: false, ctrlKey: false, altKey: false, ...held };
    const proto = Object.fromEntries(Object.keys(fields).map((name) => [name, { get: () => fields[name as keyof typeof fields] }]));
    const event = Object.create(Object.defineProperties({}, proto)) as typeof fields & { prevented: boolean; preventDefault(): void };
    event.prevented = false;
    event.preventDefault = () => {
        event.prevented = true;
    };
    return event;
}

const ids = (list: readonly Keybind[]) => list.map((kb) => kb.id);
const range = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => String(from + i));

describe('the list', () => {
    it('starts empty with the start values and fills with copies of the defaults once', () => {
        const { state } = editor();
        expect(state.keybindList).toEqual([]);
        expect([state.keybindCategoryFilter, state.keybindSearch, state.keybindModalOpen]).toEqual(['all', '', false]);
        expect([state.editingKeybind, state.recordingKey]).toEqual([null, false]);
        state.loadDefaultKeybinds();
        expect(state.keybindList).toEqual(defaultKeybinds);
        state.keybindList[0].key = 'T';
        state.keybindList[15].mods.push('ALT');
        state.loadDefaultKeybinds();
        expect(state.keybindList[0].key).toBe('T');
        expect(defaultKeybinds[0].key).toBe('Return');
        expect(defaultKeybinds[15].mods).toEqual(['SUPER', 'SHIFT']);
    });

    it.each([
        ['keybinds', 0, 20],
        ['setup', 0, 0],
        ['library', 0, 0],
        ['keybinds', 3, 3],
    ])('the refill rule on section %s with %i entries leaves %i', (section, start, end) => {
        const { state } = filled();
        state.keybindList = state.keybindList.slice(0, start);
        state.refillWhenShown(section);
        expect(state.keybindList).toHaveLength(end);
    });

    it('deletes by id without confirmation and refills after the last one goes', () => {
        const { state, show } = filled();
        state.deleteKeybind('7');
        expect(ids(state.keybindList)).toEqual(range(1, 20).filter((id) => id !== '7'));
        expect(show).toHaveBeenLastCalledWith('Keybind deleted', 'info');
        state.deleteKeybind('nope');
        expect(state.keybindList).toHaveLength(19);
        for (const id of ids(state.keybindList)) state.deleteKeybind(id);
        expect(state.keybindList).toEqual([]);
        state.refillWhenShown('keybinds');
        expect(ids(state.keybindList)).toEqual(range(1, 20));
        expect(show).toHaveBeenCalledTimes(21);
    });

    it('follows the tab and the search, and "Clear filters" resets both', () => {
        const { state } = filled();
        state.keybindCategoryFilter = 'windows';
        state.keybindSearch = 'focus';
        expect(state.filteredKeybinds.map((kb) => kb.description)).toEqual([
            'Focus Left',
            'Focus Right',
            'Focus Up',
            'Focus Down',
        ]);
        state.keybindCategoryFilter = 'custom';
        expect(state.filteredKeybinds).toEqual([]);
        state.clearFilters();
        expect([state.keybindCategoryFilter, state.keybindSearch]).toEqual(['all', '']);
        expect(ids(state.filteredKeybinds)).toEqual(range(1, 20));
    });
});

describe('opening the dialog', () => {
    it('adds from a fresh blank form', () => {
        const { state } = filled();
        state.openEditKeybind(state.keybindList[2]);
        state.openAddKeybind();
        expect(state.keybindModalOpen).toBe(true);
        expect(state.editingKeybind).toBeNull();
        expect(state.keybindForm).toEqual({
            id: '',
            mods: ['SUPER'],
            key: '',
            dispatcher: 'exec',
            params: '',
            description: '',
            category: 'custom',
        });
    });

    it('edits a copy: nothing reaches the entry until it is saved, and Cancel drops the form', () => {
        const { state, show } = filled();
        const entry = state.keybindList[15];
        state.openEditKeybind(entry);
        expect(state.keybindModalOpen).toBe(true);
        expect(state.editingKeybind?.id).toBe('16');
        expect(state.keybindForm).toEqual(defaultKeybinds[15]);
        state.toggleModifier('SHIFT');
        state.keybindForm.key = 'X';
        state.keybindForm.description = 'changed';
        expect(state.keybindList[15]).toEqual(defaultKeybinds[15]);
        state.startKeyRecording();
        state.closeKeybindModal();
        expect([state.keybindModalOpen, state.recordingKey]).toEqual([false, false]);
        expect(state.keybindList).toEqual(defaultKeybinds);
        expect(show).not.toHaveBeenCalled();
    });

    it('toggles modifiers in the order chosen', () => {
        const { state } = filled();
        state.openAddKeybind();
        const steps: [Parameters<typeof state.toggleModifier>[0], string[]][] = [
            ['SHIFT', ['SUPER', 'SHIFT']],
            ['SUPER', ['SHIFT']],
            ['ALT', ['SHIFT', 'ALT']],
            ['SUPER', ['SHIFT', 'ALT', 'SUPER']],
            ['SHIFT', ['ALT', 'SUPER']],
            ['ALT', ['SUPER']],
            ['SUPER', []],
        ];
        for (const [name, mods] of steps) {
            state.toggleModifier(name);
            expect([name, state.keybindForm.mods]).toEqual([name, mods]);
        }
    });
});

describe('the key recorder', () => {
    function armed() {
        const e = filled();
        e.state.openAddKeybind();
        e.state.startKeyRecording();
        return e;
    }

    it('does nothing while idle: the keystroke keeps its normal effect', () => {
        const { state } = filled();
        state.openAddKeybind();
        const event = keyDown('d', { ctrlKey: true });
        state.onRecordKeyDown(event);
        expect(event.prevented).toBe(false);
        expect(state.keybindForm.key).toBe('');
        expect(state.keybindForm.mods).toEqual(['SUPER']);
    });

    it.each<[string, string, Held, string[]]>([
        ['d alone keeps the old modifiers', 'd', {}, ['SUPER']],
        ['Ctrl+Alt+d replaces them', 'd', { ctrlKey: true, altKey: true }, ['CTRL', 'ALT']],
        ['Shift+1 is recorded with SHIFT', '!', { shiftKey: true, code: 'Digit1' }, ['SHIFT']],
        [
            'all four come in fixed order',
            'k',
            { altKey: true, ctrlKey: true, shiftKey: true, metaKey: true },
            ['SUPER', 'SHIFT', 'CTRL', 'ALT'],
        ],
        ['Escape is a key like any other', 'Escape', {}, ['SUPER']],
        ['the left arrow', 'ArrowLeft', { metaKey: true }, ['SUPER']],
        ['the space bar', ' ', { altKey: true }, ['ALT']],
    ])('%s', (_name, key, held, mods) => {
        const { state } = armed();
        const event = keyDown(key, held);
        state.onRecordKeyDown(event);
        expect(event.prevented).toBe(true);
        expect(state.keybindForm.mods).toEqual(mods);
        expect(state.recordingKey).toBe(false);
        expect(state.keybindModalOpen).toBe(true);
        const next = keyDown('x');
        state.onRecordKeyDown(next);
        expect(next.prevented).toBe(false);
    });

    it('records the key names', () => {
        const recorded = ['a', ' ', 'Enter', 'Backspace', 'ArrowLeft', 'F5', 'Escape'].map((key) => {
            const { state } = armed();
            state.onRecordKeyDown(keyDown(key));
            return state.keybindForm.key;
        });
        expect(recorded).toEqual(['A', 'space', 'Return', 'BackSpace', 'left', 'F5', 'Escape']);
    });

    it('stays armed through the modifier keys alone, suppressing each', () => {
        const { state } = armed();
        const presses = [keyDown('Shift', { shiftKey: true }), keyDown('Control', { shiftKey: true, ctrlKey: true })];
        for (const press of presses) state.onRecordKeyDown(press);
        expect(presses.map((p) => p.prevented)).toEqual([true, true]);
        expect(state.recordingKey).toBe(true);
        expect([state.keybindForm.key, state.keybindForm.mods]).toEqual(['', ['SUPER']]);
        state.onRecordKeyDown(keyDown('A', { shiftKey: true, ctrlKey: true }));
        expect([state.keybindForm.key, state.keybindForm.mods]).toEqual(['A', ['SHIFT', 'CTRL']]);
        expect(state.recordingKey).toBe(false);
    });

    // WebKitGTK sends the Super key as "Super" and never sets metaKey for it.
    const SUPER = { code: 'OSLeft' };
    it.each<[string, [string, Held][], string, string[]]>([
        ['Super then Q', [['Super', SUPER], ['q', { code: 'KeyQ' }]], 'Q', ['SUPER']],
        ['Ctrl, Super, Q', [['Control', { ctrlKey: true }], ['Super', { ...SUPER, ctrlKey: true }], ['q', { ctrlKey: true }]], 'Q', ['SUPER', 'CTRL']],
        ['Super then comma', [['Super', SUPER], [',', { code: 'Comma' }]], 'comma', ['SUPER']],
        ['Meta, which sets the flag', [['Meta', { metaKey: true }], ['x', { metaKey: true }]], 'X', ['SUPER']],
    ])('takes SUPER from the Super key held: %s', (_name, presses, key, mods) => {
        const { state } = armed();
        state.keybindForm.mods = [];
        for (const [value, held] of presses) state.onRecordKeyDown(keyDown(value, held));
        expect([state.keybindForm.key, state.keybindForm.mods]).toEqual([key, mods]);
    });

    it('records nothing for Super alone, and lets SUPER go with the key or the window', () => {
        const { state } = armed();
        state.keybindForm.mods = [];
        const superDown = keyDown('Super', SUPER);
        state.onRecordKeyDown(superDown);
        expect([superDown.prevented, state.recordingKey, state.keybindForm.key]).toEqual([true, true, '']);
        state.onRecordKeyUp({ key: 'Super' });
        state.onRecordKeyDown(keyDown('q'));
        expect(state.keybindForm.mods).toEqual([]);

        state.startKeyRecording();
        state.onRecordKeyDown(keyDown('Super', SUPER));
        state.onWindowBlur();
        state.onRecordKeyDown(keyDown('w', { ctrlKey: true }));
        expect([state.keybindForm.key, state.keybindForm.mods]).toEqual(['W', ['CTRL']]);
    });

    it('refuses a key without a name, stays armed and records the next one', () => {
        const { state } = armed();
        state.keybindForm.key = 'Q';
        const dead = keyDown('Dead', { code: 'BracketLeft', ctrlKey: true });
        state.onRecordKeyDown(dead);
        expect(dead.prevented).toBe(true);
        expect(state.keyRefusal).toBe('This key has no name that Hyprland knows, so it cannot be bound. Press another key.');
        expect([state.recordingKey, state.keybindForm.key, state.keybindForm.mods]).toEqual([true, 'Q', ['SUPER']]);
        state.onRecordKeyDown(keyDown('PageUp', { code: 'PageUp' }));
        expect([state.keyRefusal, state.recordingKey, state.keybindForm.key]).toEqual(['', false, 'Prior']);
    });

    it('is disarmed by its own Cancel without changing the form', () => {
        const { state } = armed();
        state.keybindForm.key = 'Q';
        state.stopKeyRecording();
        const event = keyDown('w');
        state.onRecordKeyDown(event);
        expect(event.prevented).toBe(false);
        expect(state.keybindForm.key).toBe('Q');
        expect(state.keybindModalOpen).toBe(true);
    });
});

describe('saving', () => {
    function adding(fields: Partial<Keybind>) {
        const e = filled();
        e.state.openAddKeybind();
        Object.assign(e.state.keybindForm, fields);
        return e;
    }

    it('refuses an empty key and leaves the dialog, the form and the armed recorder as they were', () => {
        const { state, show } = adding({ params: 'kitty' });
        state.startKeyRecording();
        state.saveKeybind();
        expect(show).toHaveBeenCalledExactlyOnceWith('Please set a key', 'error');
        expect([state.keybindModalOpen, state.recordingKey]).toEqual([true, true]);
        expect(state.keybindList).toEqual(defaultKeybinds);
        state.onRecordKeyDown(keyDown('t'));
        expect(state.keybindForm.key).toBe('T');
    });

    it.each([
        ['exec', '', 'This action requires parameters'],
        ['focusmonitor', '', 'This action requires parameters'],
        ['workspace', '', 'This action requires parameters'],
        ['exec', ' ', 'Keybind added'],
        ['killactive', '', 'Keybind added'],
        ['pin', '', 'Keybind added'],
    ])('%s with params %j: "%s"', (dispatcher, params, message) => {
        const { state, show } = adding({ key: 'T', dispatcher, params });
        state.saveKeybind();
        expect(show).toHaveBeenCalledExactlyOnceWith(message, message === 'Keybind added' ? 'success' : 'error');
        expect(state.keybindList).toHaveLength(message === 'Keybind added' ? 21 : 20);
        expect(state.keybindModalOpen).toBe(message !== 'Keybind added');
    });

    it.each<[string, Partial<Keybind>, string, string]>([
        ['exec from Custom', { dispatcher: 'exec', params: 'wofi --show drun' }, 'Run wofi', 'apps'],
        ['movefocus l', { dispatcher: 'movefocus', params: 'l' }, 'Focus Left', 'windows'],
        ['movefocus left', { dispatcher: 'movefocus', params: 'left' }, 'Focus left', 'windows'],
        [
            'silent move',
            { dispatcher: 'movetoworkspacesilent', params: '3' },
            'Move to Workspace (Silent)',
            'workspaces',
        ],
        ['focusmonitor stays custom', { dispatcher: 'focusmonitor', params: '+1' }, 'Focus Monitor', 'custom'],
        ['exec filed under System', { dispatcher: 'exec', params: 'kitty', category: 'system' }, 'Run kitty', 'system'],
        ['own description kept', { dispatcher: 'exit', description: 'Bye' }, 'Bye', 'system'],
        ['blank description kept', { dispatcher: 'exit', description: '  ' }, '  ', 'system'],
    ])('%s', (_name, fields, description, category) => {
        const { state } = adding({ key: 'T', ...fields });
        state.saveKeybind();
        const saved = state.keybindList[20];
        expect([saved.description, saved.category]).toEqual([description, category]);
    });

    it('appends a new entry with the next id and closes the dialog with the recorder idle', () => {
        const { state, show } = adding({ mods: ['SUPER', 'ALT'], key: 'B', dispatcher: 'exec', params: 'firefox' });
        state.saveKeybind();
        expect(state.keybindList[20]).toEqual({
            id: '21',
            mods: ['SUPER', 'ALT'],
            key: 'B',
            dispatcher: 'exec',
            params: 'firefox',
            description: 'Run firefox',
            category: 'apps',
        });
        expect(ids(state.keybindList.slice(0, 20))).toEqual(range(1, 20));
        expect(show).toHaveBeenCalledExactlyOnceWith('Keybind added', 'success');
        expect([state.keybindModalOpen, state.editingKeybind, state.recordingKey]).toEqual([false, null, false]);
        // The list holds its own copy of the form.
        state.keybindForm.mods.push('CTRL');
        state.toggleModifier('ALT');
        state.keybindForm.key = 'Z';
        expect(state.keybindList[20].mods).toEqual(['SUPER', 'ALT']);
        expect(state.keybindList[20].key).toBe('B');
    });

    it('gives "21" again after the new entry is deleted, and counts ids as numbers', () => {
        const { state } = adding({ key: 'B', dispatcher: 'pin' });
        state.saveKeybind();
        state.deleteKeybind('21');
        state.openAddKeybind();
        state.keybindForm.key = 'C';
        state.keybindForm.dispatcher = 'pin';
        state.saveKeybind();
        expect(state.keybindList.at(-1)?.id).toBe('21');
        state.keybindList = state.keybindList.filter((kb) => ['9', '10', '2'].includes(kb.id));
        state.openAddKeybind();
        state.keybindForm.key = 'D';
        state.keybindForm.dispatcher = 'pin';
        state.saveKeybind();
        expect(ids(state.keybindList)).toEqual(['2', '9', '10', '11']);
    });

    it('replaces an edited entry at its place under its id', () => {
        const { state, show } = filled();
        state.openEditKeybind(state.keybindList[4]);
        state.keybindForm.description = '';
        state.keybindForm.key = 'R';
        state.keybindForm.id = '99';
        state.saveKeybind();
        expect(show).toHaveBeenCalledExactlyOnceWith('Keybind updated', 'success');
        expect(state.keybindList).toHaveLength(20);
        expect(state.keybindList[4]).toEqual({ ...defaultKeybinds[4], key: 'R', description: 'Run wofi' });
        expect(ids(state.keybindList)).toEqual(range(1, 20));
        expect([state.keybindModalOpen, state.editingKeybind]).toEqual([false, null]);
    });

    it('keeps an edited entry’s description and category when its action changes', () => {
        const { state } = filled();
        state.openEditKeybind(state.keybindList[0]);
        state.keybindForm.dispatcher = 'exit';
        state.saveKeybind();
        expect(state.keybindList[0]).toMatchObject({
            dispatcher: 'exit',
            description: 'Open Terminal',
            category: 'apps',
        });
    });

    it('saving while armed closes the dialog and lets the next keystroke type', () => {
        const { state } = filled();
        state.openEditKeybind(state.keybindList[1]);
        state.startKeyRecording();
        state.saveKeybind();
        expect([state.keybindModalOpen, state.recordingKey]).toEqual([false, false]);
        const typed = keyDown('f');
        state.onRecordKeyDown(typed);
        expect(typed.prevented).toBe(false);
        expect(state.keybindList[1]).toEqual(defaultKeybinds[1]);
    });

    it('keeps parameters typed for an earlier action and writes them', () => {
        const { state } = adding({ key: 'Q', dispatcher: 'exec' });
        state.keybindForm.params = 'kitty';
        state.keybindForm.dispatcher = 'killactive';
        state.saveKeybind();
        expect(state.keybindList[20]).toMatchObject({
            dispatcher: 'killactive',
            params: 'kitty',
            description: 'Close Window',
        });
        expect(buildBindLines(state.keybindList).split('\n')[20]).toBe('bind = SUPER, Q, killactive, kitty');
    });
});

describe('Apply All', () => {
    const FILE = 'general {\n    gaps_in = 5\n}\nbind = SUPER, Q, exit\n  bind = SUPER, W, exit\nbind=SUPER,E,exit\n';
    const KEPT = 'general {\n    gaps_in = 5\n}\nbind=SUPER,E,exit\n';
    const OK = { read_config: FILE, write_config: null, reload_hyprland: '' };

    it('refuses while disconnected and touches nothing, deciding by the flag at that moment', async () => {
        const e = filled(OK, false);
        await e.state.applyKeybinds();
        expect(e.bridge.calls).toEqual([]);
        expect(e.show).toHaveBeenCalledExactlyOnceWith('Hyprland not running', 'error');
        e.connection.running = true;
        await e.state.applyKeybinds();
        expect(e.bridge.log).toEqual(['read_config', 'write_config', 'reload_hyprland']);
    });

    it('reads, swaps the bind lines for the whole list, writes, reloads and reports', async () => {
        const { state, bridge, show } = filled(OK);
        state.keybindCategoryFilter = 'system';
        state.keybindSearch = 'exit';
        await state.applyKeybinds();
        expect(bridge.log).toEqual(['read_config', 'write_config', 'reload_hyprland']);
        const content = bridge.callsOf('write_config')[0].args.content as string;
        expect(content).toBe(`${KEPT}\n\n# Keybinds\n${buildBindLines([...defaultKeybinds])}`);
        expect(content.split('\n').filter((l) => l.startsWith('bind = '))).toHaveLength(20);
        expect(show).toHaveBeenCalledExactlyOnceWith('Keybinds applied!', 'success');
    });

    it('writes the list as it was at the click', async () => {
        const read = deferred<string>();
        const { state, bridge } = filled({ ...OK, read_config: () => read.promise });
        const applying = state.applyKeybinds();
        state.keybindList = state.keybindList.slice(0, 1);
        read.resolve('');
        await applying;
        const content = bridge.callsOf('write_config')[0].args.content as string;
        expect(content.split('\n').filter((l) => l.startsWith('bind = '))).toHaveLength(20);
    });

    it.each([
        ['read_config', 'Failed to read config: No such file or directory (os error 2)', ['read_config']],
        ['write_config', 'Failed to back up config: Permission denied (os error 13)', ['read_config', 'write_config']],
        ['reload_hyprland', '', ['read_config', 'write_config', 'reload_hyprland']],
        [
            'reload_hyprland',
            "Couldn't connect to /tmp/hypr/.socket.sock",
            ['read_config', 'write_config', 'reload_hyprland'],
        ],
    ])('stops when %s fails with %j', async (cmd, refusal, log) => {
        const { state, bridge, show } = filled({ ...OK, [cmd]: new Refusal(refusal) });
        await state.applyKeybinds();
        expect(bridge.log).toEqual(log);
        expect(show).toHaveBeenCalledExactlyOnceWith(`Failed to apply keybinds: ${refusal}`, 'error');
    });

    it('lets a second click run its own sequence', async () => {
        const { state, bridge, show } = filled(OK);
        const first = state.applyKeybinds();
        const second = state.applyKeybinds();
        await Promise.all([first, second]);
        await settle();
        expect(bridge.callsOf('write_config')).toHaveLength(2);
        expect(show).toHaveBeenCalledTimes(2);
    });
});
