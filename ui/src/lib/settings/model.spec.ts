import { describe, expect, it } from 'vitest';
import { defaultSettings, settingsToJson, type Settings } from './model';

describe('settings model', () => {
    it('holds the four sections and twenty fields with their defaults in order', () => {
        expect(settingsToJson(defaultSettings())).toBe(
            '{"general":{"gaps_in":5,"gaps_out":10,"border_size":2,"active_border_color":"#7aa2f7",' +
                '"inactive_border_color":"#3b4261","layout":"dwindle"},' +
                '"decoration":{"rounding":10,"active_opacity":1,"inactive_opacity":0.9,"blur_enabled":true,' +
                '"blur_size":8,"blur_passes":2,"shadow_enabled":true,"shadow_range":15,"shadow_color":"#1a1b26"},' +
                '"animations":{"enabled":true,"speed":1},' +
                '"input":{"kb_layout":"us","follow_mouse":1,"sensitivity":0}}',
        );
    });

    it('writes the JSON form in field order whatever order a merged section came in', () => {
        const s = defaultSettings();
        s.input = { sensitivity: -0.5, follow_mouse: 3, kb_layout: 'gb' };
        (s as { animations: unknown }).animations = { speed: 1.5, enabled: false };
        const json = settingsToJson(s);
        expect(json).toContain('"animations":{"enabled":false,"speed":1.5}');
        expect(json).toContain('"input":{"kb_layout":"gb","follow_mouse":3,"sensitivity":-0.5}');
        expect(Object.keys(JSON.parse(json))).toEqual(['general', 'decoration', 'animations', 'input']);
    });

    it('leaves out what a theme did not carry', () => {
        const s = defaultSettings();
        delete (s.general as Partial<Settings['general']>).layout;
        expect(JSON.parse(settingsToJson(s)).general).not.toHaveProperty('layout');
    });

    it('gives every page load its own model', () => {
        const a = defaultSettings();
        a.general.gaps_in = 40;
        expect(defaultSettings().general.gaps_in).toBe(5);
    });
});
