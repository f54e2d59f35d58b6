// The settings pages drawn after a theme install: showing a page only shows
// the model, it never writes it.
import { describe, expect, it } from 'vitest';
import { generateConfigText } from '../../lib/settings/config_text';
import { defaultSettings } from '../../lib/settings/model';
import { FakeBridge } from '../../testing/fake_bridge';
import { drawn, fakePage } from '../../testing/page';
import AnimationsPanel from '../panels/AnimationsPanel.svelte';
import DecorationPanel from '../panels/DecorationPanel.svelte';
import GeneralPanel from '../panels/GeneralPanel.svelte';
import InputPanel from '../panels/InputPanel.svelte';

describe('settings pages after a theme with partial settings', () => {
    it('show the defaults of the missing fields and leave the model and the saved text as they were', async () => {
        const page = fakePage(new FakeBridge({ reload_hyprland: '' }));
        // Every section named, each with one field at most: the rest is missing.
        await page.themes.installTheme({
            name: 'Partial',
            settings: { general: { gaps_in: 12 }, decoration: { rounding: 3 }, animations: {}, input: { kb_layout: 'de' } },
        });
        const model = JSON.stringify(page.settings.settings);
        const text = generateConfigText(page.settings.settings);

        const html = [GeneralPanel, DecorationPanel, AnimationsPanel, InputPanel].map((panel) => drawn(panel, page.settings));

        expect(JSON.stringify(page.settings.settings)).toBe(model);
        expect(generateConfigText(page.settings.settings)).toBe(text);
        const expected = defaultSettings();
        expected.general.gaps_in = 12;
        expected.decoration.rounding = 3;
        expected.input.kb_layout = 'de';
        expect(text).toBe(generateConfigText(expected));
        // The controls show the defaults: border 2, opacity 100 %, the default colours.
        expect(html[0]).toContain('2px');
        expect(html[0]).toContain('value="#7aa2f7"');
        expect(html[1]).toContain('100%');
        expect(html[1]).toContain('value="#1a1b26"');
    });
});
