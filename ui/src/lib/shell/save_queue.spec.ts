import { describe, expect, it } from 'vitest';
import { FakeBridge, settle } from '../../testing/fake_bridge';
import { fakePage } from '../../testing/page';
import type { Theme } from '../themes/types';

const BY_HAND = '# by hand\ngeneral {\n    gaps_in = 7\n}\n';
const THEME: Theme = { name: 'Nord', config: '# the theme\n' };

/**
 * The configuration file behind a bridge that, like the shell, handles the
 * calls one after another in the order they arrive, each a moment after it
 * came; `most` is the most file calls that were ever waiting at once.
 */
function fileBehindBridge() {
    const file = { text: BY_HAND, steps: [] as string[], waiting: 0, most: 0 };
    let turn: Promise<unknown> = Promise.resolve();
    const inTurn = (step: () => unknown) => {
        file.most = Math.max(file.most, ++file.waiting);
        const done = turn.then(async () => {
            await settle();
            return step();
        });
        turn = done.catch(() => undefined);
        return done.finally(() => file.waiting--);
    };
    const bridge = new FakeBridge({
        read_config: () =>
            inTurn(() => {
                file.steps.push(`read ${file.text}`);
                return file.text;
            }),
        write_config: (args: Record<string, unknown>) =>
            inTurn(() => {
                file.text = String(args.content);
                file.steps.push(`write ${file.text}`);
                return null;
            }),
        reload_hyprland: 'ok',
    });
    return { file, bridge };
}

type Save = 'save config' | 'apply all' | 'install theme';

/**
 * Asks for the save as the user does; answers once it has been asked, with
 * the save's own end. A theme's save is asked for when its text, shown in
 * full, is confirmed.
 */
async function ask(save: Save, page: ReturnType<typeof fakePage>): Promise<{ done: Promise<void> }> {
    if (save === 'save config') return { done: page.settings.saveConfig() };
    if (save === 'apply all') return { done: page.keybinds.applyKeybinds() };
    const done = page.themes.installTheme(THEME);
    page.themes.confirmInstall();
    await settle();
    return { done };
}

describe('saves of the configuration file', () => {
    it.each<[Save, Save]>([
        ['apply all', 'save config'],
        ['save config', 'apply all'],
        ['apply all', 'install theme'],
        ['install theme', 'apply all'],
    ])('%s and %s sent together run one at a time, in that order', async (first, second) => {
        const { file, bridge } = fileBehindBridge();
        const page = fakePage(bridge);
        page.connection.hyprlandRunning = true;
        page.keybinds.loadDefaultKeybinds();
        const generated = page.settings.generateConfigText();
        // What each save writes over the text it finds.
        const written = (save: Save, found: string) =>
            save === 'save config' ? generated : save === 'install theme' ? THEME.config : found;

        const one = await ask(first, page);
        const other = await ask(second, page);
        await Promise.all([one.done, other.done]);

        const writes = file.steps.filter((s) => s.startsWith('write '));
        expect(writes).toHaveLength(2);
        // The first save worked on the file as the user left it, the second on
        // what the first wrote: nothing the first wrote is lost.
        const afterFirst = writes[0].slice('write '.length);
        if (first === 'apply all') expect(afterFirst.startsWith(BY_HAND)).toBe(true);
        else expect(afterFirst).toBe(written(first, BY_HAND));
        if (second === 'apply all') {
            expect(file.steps).toContain(`read ${afterFirst}`);
            expect(file.text.startsWith(afterFirst)).toBe(true);
            expect(file.text).toContain('bind = ');
        } else {
            expect(file.text).toBe(written(second, afterFirst));
        }
        expect(file.most).toBe(1);
    });
});
