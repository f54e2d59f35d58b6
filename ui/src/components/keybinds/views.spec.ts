import { describe, expect, it } from 'vitest';
import type { KeybindsState } from '../../lib/keybinds/keybinds.svelte';
import { dispatcherCatalog } from '../../lib/keybinds/tables';
import { drawn, fakePage } from '../../testing/page';
import KeybindModal from '../dialogs/KeybindModal.svelte';
import KeybindsPanel from '../panels/KeybindsPanel.svelte';

// The markup the server renderer gives for the current state, without
// Svelte's hydration comments.
function html(component: 'panel' | 'modal', state: KeybindsState): string {
    const body = drawn(component === 'panel' ? KeybindsPanel : KeybindModal, state);
    return body.replace(/<!--[\s\S]*?-->/g, '');
}

const decode = (text: string) => text.replace(/&quot;/g, '"').replace(/&amp;/g, '&');
const textOf = (fragment: string) => decode(fragment.replace(/<[^>]*>/g, ''));

/** The text of every leaf element carrying the class, in document order. */
function texts(markup: string, cls: string): string[] {
    const re = new RegExp(`<(\\w+)[^>]*class="(?:[^"]*\\s)?${cls}(?:\\s[^"]*)?"[^>]*>([\\s\\S]*?)</\\1>`, 'g');
    return [...markup.matchAll(re)].map((m) => textOf(m[2]));
}

/** Opening tags whose attributes contain all of the given fragments. */
function tags(markup: string, tag: string, ...fragments: string[]): string[] {
    return [...markup.matchAll(new RegExp(`<${tag}\\b[^>]*>`, 'g'))]
        .map((m) => m[0])
        .filter((t) => fragments.every((f) => t.includes(f)));
}

/** [value, label, selected] of each option up to the end of the first list. */
function options(fragment: string): [string, string, boolean][] {
    const list = fragment.slice(0, fragment.indexOf('</select>'));
    return [...list.matchAll(/<option\b([^>]*)>([\s\S]*?)<\/option>/g)].map((m) => [
        m[1].match(/value="([^"]*)"/)?.[1] ?? '',
        textOf(m[2]),
        /\bselected\b/.test(m[1]),
    ]);
}

function rows(markup: string): string[] {
    return markup.split('<div class="keybind-row').slice(1);
}

/** The editor of a page showing the Keybinds page. */
function editor() {
    const page = fakePage();
    page.nav.select('keybinds');
    page.keybinds.loadDefaultKeybinds();
    return page.keybinds;
}

describe('the Keybinds page', () => {
    it('shows the six tabs with "All Keybinds" highlighted, the search field and the two buttons', () => {
        const page = html('panel', editor());
        expect(texts(page, 'category-tab')).toEqual([
            'All Keybinds',
            'Applications',
            'Window Management',
            'Workspaces',
            'System',
            'Custom',
        ]);
        expect(tags(page, 'button', 'category-tab', 'active')).toEqual([
            expect.stringContaining('data-category="all"'),
        ]);
        expect(tags(page, 'input', 'placeholder="Search keybinds..."')).toHaveLength(1);
        expect(texts(page, 'btn')).toEqual([...texts(page, 'category-tab'), '+ Add Keybind', 'Apply All']);
        expect(texts(page, 'primary')).toEqual(['Apply All']);
    });

    it('lists every entry in order with its combination, action, parameters and category', () => {
        const page = html('panel', editor());
        const all = rows(page);
        expect(all.map((r) => r.match(/data-id="(\d+)"/)?.[1])).toEqual(
            Array.from({ length: 20 }, (_, i) => String(i + 1)),
        );
        const first = all[0];
        expect(texts(first, 'badge')).toEqual(['SUPER', 'Return']);
        expect(texts(first, 'combo-plus')).toEqual(['+']);
        expect(texts(first, 'keybind-description')).toEqual(['Open Terminal']);
        expect(texts(first, 'keybind-action')).toEqual(['Run Command kitty']);
        expect(texts(first, 'keybind-params')).toEqual(['kitty']);
        // The category itself, not its label, tinted by its class.
        expect(tags(first, 'span', 'category-badge', 'apps')).toHaveLength(1);
        expect(texts(first, 'category-badge')).toEqual(['apps']);
        expect(tags(first, 'button', 'title="Edit"')).toHaveLength(1);
        expect(tags(first, 'button', 'title="Delete"')).toHaveLength(1);
        expect(texts(first, 'icon-btn')).toEqual(['\u270E', '\u2715']);

        const second = all[1];
        expect(texts(second, 'keybind-action')).toEqual(['Close Window']);
        expect(texts(second, 'keybind-params')).toEqual([]);
        expect(texts(all[15], 'badge')).toEqual(['SUPER', 'SHIFT', '1']);
        expect(texts(all[15], 'combo-plus')).toEqual(['+', '+']);
    });

    it('shows only what the filters let through', () => {
        const state = editor();
        state.keybindCategoryFilter = 'windows';
        state.keybindSearch = 'focus';
        const page = html('panel', state);
        expect(rows(page).map((r) => texts(r, 'keybind-description')[0])).toEqual([
            'Focus Left',
            'Focus Right',
            'Focus Up',
            'Focus Down',
        ]);
        expect(tags(page, 'input', 'keybind-search', 'value="focus"')).toHaveLength(1);
        expect(page).not.toContain('No keybinds found');
    });

    it('puts "No keybinds found" and "Clear filters" in place of an empty list', () => {
        const state = editor();
        state.keybindCategoryFilter = 'custom';
        const page = html('panel', state);
        expect(rows(page)).toEqual([]);
        expect(textOf(page)).toContain('No keybinds found');
        expect(texts(page, 'btn')).toContain('Clear filters');
    });

    it('ends with the tip', () => {
        const tip = texts(html('panel', editor()), 'keybinds-tip')[0].replace(/\s+/g, ' ').trim();
        expect(tip).toBe(
            'Tip: Use SUPER (Windows/Meta key) for window manager shortcuts. ' +
                'Changes are applied live when you click "Apply All".',
        );
    });
});

describe('the keybind dialog', () => {
    it('adds from the blank form, with the Parameters field of "Run Command"', () => {
        const state = editor();
        state.openAddKeybind();
        const dialog = html('modal', state);
        expect(tags(dialog, 'div', 'modal-keybind')).toHaveLength(1);
        expect(texts(dialog, 'modal-title')).toEqual(['Add Keybind']);
        expect(texts(dialog, 'combo-placeholder')).toEqual(['Press a key...']);
        expect(texts(dialog, 'badge')).toEqual(['SUPER']);
        expect(texts(dialog, 'btn')).toEqual(['Record Key', 'SUPER', 'SHIFT', 'CTRL', 'ALT', 'Cancel', 'Add Keybind']);
        expect(dialog).not.toContain('Press any key combination...');
        expect(texts(dialog, 'modifier-toggle')).toEqual(['SUPER', 'SHIFT', 'CTRL', 'ALT']);
        expect(tags(dialog, 'button', 'modifier-toggle', 'active')).toHaveLength(1);
        expect(texts(dialog, 'field-label')).toEqual([
            'Key Combination',
            'Modifiers',
            'Action',
            'Parameters',
            'Description (optional)',
            'Category',
        ]);
        expect(tags(dialog, 'input', 'placeholder="command (e.g., kitty, firefox)"')).toHaveLength(1);
        expect(tags(dialog, 'input', 'placeholder="What does this keybind do?"')).toHaveLength(1);
        expect(texts(dialog, 'field-hint')).toEqual(['Execute a shell command']);
    });

    it('offers the eighteen actions and the five categories, the form’s own selected', () => {
        const state = editor();
        state.openEditKeybind(state.keybindList[6]);
        const dialog = html('modal', state);
        const [actions, categories] = dialog.split('<select').slice(1);
        expect(options(actions)).toEqual(
            dispatcherCatalog.map((row) => [row.value, row.label, row.value === 'movefocus']),
        );
        expect(options(categories)).toEqual([
            ['apps', 'Applications', false],
            ['windows', 'Window Management', true],
            ['workspaces', 'Workspaces', false],
            ['system', 'System', false],
            ['custom', 'Custom', false],
        ]);
    });

    it('edits an entry under its own title and button, showing its combination', () => {
        const state = editor();
        state.openEditKeybind(state.keybindList[17]);
        const dialog = html('modal', state);
        expect(texts(dialog, 'modal-title')).toEqual(['Edit Keybind']);
        expect(texts(dialog, 'primary')).toEqual(['Record Key', 'Save Changes']);
        expect(texts(dialog, 'badge')).toEqual(['SUPER', 'SHIFT', '3']);
        expect(tags(dialog, 'button', 'modifier-toggle', 'active').map(textOf)).toHaveLength(2);
        expect(tags(dialog, 'input', 'placeholder="workspace number (1-10)"', 'value="3"')).toHaveLength(1);
        expect(tags(dialog, 'input', 'value="Move to WS 3"')).toHaveLength(1);
    });

    it('while recording, offers Cancel in place of Record Key and shows the hint', () => {
        const state = editor();
        state.openAddKeybind();
        state.startKeyRecording();
        const dialog = html('modal', state);
        expect(tags(dialog, 'button', 'record-cancel')).toHaveLength(1);
        expect(texts(dialog, 'btn')).toEqual(['Cancel', 'SUPER', 'SHIFT', 'CTRL', 'ALT', 'Cancel', 'Add Keybind']);
        expect(texts(dialog, 'record-hint')).toEqual(['Press any key combination...']);
    });

    it('hides Parameters for an action without them but keeps what was typed', () => {
        const state = editor();
        state.openAddKeybind();
        state.keybindForm.params = 'kitty';
        state.keybindForm.dispatcher = 'killactive';
        const dialog = html('modal', state);
        expect(texts(dialog, 'field-label')).not.toContain('Parameters');
        expect(texts(dialog, 'field-hint')).toEqual(['Close the active window']);
        expect(state.keybindForm.params).toBe('kitty');
    });
});
