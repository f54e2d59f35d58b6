// What the four settings pages show: groups of rows, each row one control
// bound to one field, with the Hyprland name it is applied under.

import type { SectionName } from './model';
import type { SliderTextForm } from './value_forms';

interface ControlBase {
    label: string;
    section: SectionName;
    field: string;
    /** The part of the keyword after the section; absent: never applied. */
    name?: string;
    /** A boolean field of the same section that must be on for the row to show. */
    shownWhen?: string;
}

export interface SliderControl extends ControlBase {
    kind: 'slider';
    min: number;
    max: number;
    step: number;
    text: SliderTextForm;
}

export interface ColourControl extends ControlBase {
    kind: 'colour';
}

export interface Choice {
    value: string | number;
    label: string;
}

export interface ChoiceControl extends ControlBase {
    kind: 'choice';
    choices: readonly Choice[];
}

export interface SwitchControl extends ControlBase {
    kind: 'switch';
}

export type Control = SliderControl | ColourControl | ChoiceControl | SwitchControl;

export interface ControlGroup {
    heading: string;
    rows: readonly Control[];
}

export const layoutChoices: readonly Choice[] = ['dwindle', 'master', 'hy3'].map((value) => ({ value, label: value }));

export const keyboardLayoutChoices: readonly Choice[] = ['us', 'de', 'gb', 'fr', 'es', 'it', 'ru', 'jp', 'kr', 'br'].map(
    (value) => ({ value, label: value.toUpperCase() }),
);

export const followMouseChoices: readonly Choice[] = [
    { value: 0, label: 'Disabled' },
    { value: 1, label: 'Full' },
    { value: 2, label: 'Loose' },
    { value: 3, label: 'Full (Loose Grouping)' },
];

type SliderFields = Omit<SliderControl, 'kind' | 'section' | 'step'> & { step?: number };

function slider(section: SectionName, fields: SliderFields): SliderControl {
    return { kind: 'slider', section, step: 1, ...fields };
}

export const GENERAL_GROUPS: readonly ControlGroup[] = [
    {
        heading: 'Window Gaps',
        rows: [
            slider('general', { label: 'Inner Gaps', field: 'gaps_in', name: 'gaps_in', min: 0, max: 50, text: 'px' }),
            slider('general', { label: 'Outer Gaps', field: 'gaps_out', name: 'gaps_out', min: 0, max: 50, text: 'px' }),
        ],
    },
    {
        heading: 'Borders',
        rows: [
            slider('general', { label: 'Border Size', field: 'border_size', name: 'border_size', min: 0, max: 10, text: 'px' }),
            { kind: 'colour', section: 'general', label: 'Active Border Color', field: 'active_border_color', name: 'col.active_border' },
            { kind: 'colour', section: 'general', label: 'Inactive Border Color', field: 'inactive_border_color', name: 'col.inactive_border' },
        ],
    },
    {
        heading: 'Layout',
        rows: [{ kind: 'choice', section: 'general', label: 'Window Layout', field: 'layout', name: 'layout', choices: layoutChoices }],
    },
];

export const DECORATION_GROUPS: readonly ControlGroup[] = [
    {
        heading: 'Window Rounding',
        rows: [slider('decoration', { label: 'Corner Radius', field: 'rounding', name: 'rounding', min: 0, max: 30, text: 'px' })],
    },
    {
        heading: 'Opacity',
        rows: [
            slider('decoration', {
                label: 'Active Window Opacity',
                field: 'active_opacity',
                name: 'active_opacity',
                min: 0,
                max: 1,
                step: 0.05,
                text: 'percent',
            }),
            slider('decoration', {
                label: 'Inactive Window Opacity',
                field: 'inactive_opacity',
                name: 'inactive_opacity',
                min: 0,
                max: 1,
                step: 0.05,
                text: 'percent',
            }),
        ],
    },
    {
        heading: 'Blur',
        rows: [
            { kind: 'switch', section: 'decoration', label: 'Enable Blur', field: 'blur_enabled', name: 'blur:enabled' },
            slider('decoration', {
                label: 'Blur Size',
                field: 'blur_size',
                name: 'blur:size',
                min: 1,
                max: 20,
                text: 'plain',
                shownWhen: 'blur_enabled',
            }),
            slider('decoration', {
                label: 'Blur Passes',
                field: 'blur_passes',
                name: 'blur:passes',
                min: 1,
                max: 6,
                text: 'plain',
                shownWhen: 'blur_enabled',
            }),
        ],
    },
    {
        heading: 'Shadows',
        rows: [
            { kind: 'switch', section: 'decoration', label: 'Enable Shadows', field: 'shadow_enabled', name: 'shadow:enabled' },
            slider('decoration', {
                label: 'Shadow Range',
                field: 'shadow_range',
                name: 'shadow:range',
                min: 1,
                max: 50,
                text: 'plain',
                shownWhen: 'shadow_enabled',
            }),
            {
                kind: 'colour',
                section: 'decoration',
                label: 'Shadow Color',
                field: 'shadow_color',
                name: 'shadow:color',
                shownWhen: 'shadow_enabled',
            },
        ],
    },
];

export const ANIMATIONS_GROUPS: readonly ControlGroup[] = [
    {
        heading: 'Animations',
        rows: [
            { kind: 'switch', section: 'animations', label: 'Enable Animations', field: 'enabled', name: 'enabled' },
            // The speed reaches Hyprland only through the saved file.
            slider('animations', { label: 'Animation Speed', field: 'speed', min: 0.1, max: 2, step: 0.1, text: 'speed', shownWhen: 'enabled' }),
        ],
    },
];

export const INPUT_GROUPS: readonly ControlGroup[] = [
    {
        heading: 'Keyboard',
        rows: [{ kind: 'choice', section: 'input', label: 'Keyboard Layout', field: 'kb_layout', name: 'kb_layout', choices: keyboardLayoutChoices }],
    },
    {
        heading: 'Mouse',
        rows: [
            { kind: 'choice', section: 'input', label: 'Follow Mouse Mode', field: 'follow_mouse', name: 'follow_mouse', choices: followMouseChoices },
            slider('input', { label: 'Mouse Sensitivity', field: 'sensitivity', name: 'sensitivity', min: -1, max: 1, step: 0.1, text: 'oneDecimal' }),
        ],
    },
];
