import { describe, expect, it } from 'vitest';
import { defaultSettings, type Settings } from '../settings/model';
import { previewStyles, styleText } from './preview';

describe('builder preview', () => {
    it('styles both windows from the defaults, colours as the model holds them', () => {
        expect(previewStyles(defaultSettings())).toEqual({
            active: {
                'border-radius': '10px',
                'border-width': '2px',
                'border-style': 'solid',
                'border-color': '#7aa2f7',
                opacity: '1',
                'box-shadow': '0 0 15px #1a1b26',
            },
            inactive: {
                'border-radius': '10px',
                'border-width': '2px',
                'border-style': 'solid',
                'border-color': '#3b4261',
                opacity: '0.9',
                'box-shadow': 'none',
            },
        });
    });

    it('follows the model: square corners, no shadow, other sizes', () => {
        const settings = defaultSettings();
        settings.decoration.rounding = 0;
        settings.decoration.shadow_enabled = false;
        settings.general.border_size = 5;
        settings.decoration.active_opacity = 0.75;
        const { active, inactive } = previewStyles(settings);
        expect(active['border-radius']).toBe('0px');
        expect(inactive['border-radius']).toBe('0px');
        expect(active['box-shadow']).toBe('none');
        expect(active['border-width']).toBe('5px');
        expect(active.opacity).toBe('0.75');
    });

    it('leaves unset what the model lacks', () => {
        const settings = {
            ...defaultSettings(),
            general: { active_border_color: '#ff0000' },
            decoration: { shadow_enabled: true },
        } as unknown as Settings;
        expect(previewStyles(settings)).toEqual({
            active: { 'border-color': '#ff0000' },
            inactive: { 'box-shadow': 'none' },
        });
    });

    it('writes a style attribute', () => {
        expect(styleText({ 'border-radius': '4px', opacity: '0.5' })).toBe('border-radius: 4px; opacity: 0.5');
        expect(styleText({})).toBe('');
    });
});
