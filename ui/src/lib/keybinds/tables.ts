// The keybind editor's record and its four constant tables. Nothing changes
// them at run time, so every refill yields the same entries.

export type ModifierName = 'SUPER' | 'SHIFT' | 'CTRL' | 'ALT';

export type KeybindCategory = 'apps' | 'windows' | 'workspaces' | 'system' | 'custom';

/** A category tab's id: one of the categories, or "all" for no filter. */
export type CategoryFilter = KeybindCategory | 'all';

export interface Keybind {
    /** A decimal number, unique within the list. */
    id: string;
    /** In the order chosen, none twice. */
    mods: ModifierName[];
    key: string;
    dispatcher: string;
    /** Empty when there is none; written whenever it is not empty. */
    params: string;
    description: string;
    category: KeybindCategory;
}

export interface DispatcherRow {
    value: string;
    label: string;
    description: string;
    hasParams: boolean;
    /** Only on the rows that need an argument text. */
    paramHint?: string;
    /**
     * What the bind line names in place of `value`, when Hyprland reaches the
     * action through another dispatcher: its name and fixed argument.
     */
    bindAs?: string;
}

export interface CategoryRow {
    id: CategoryFilter;
    label: string;
}

export const modifierKeys: readonly ModifierName[] = ['SUPER', 'SHIFT', 'CTRL', 'ALT'];

export const dispatcherCatalog: readonly DispatcherRow[] = [
    {
        value: 'exec',
        label: 'Run Command',
        description: 'Execute a shell command',
        hasParams: true,
        paramHint: 'command (e.g., kitty, firefox)',
    },
    { value: 'killactive', label: 'Close Window', description: 'Close the active window', hasParams: false },
    {
        value: 'workspace',
        label: 'Switch Workspace',
        description: 'Switch to a workspace',
        hasParams: true,
        paramHint: 'workspace number (1-10)',
    },
    {
        value: 'movetoworkspace',
        label: 'Move to Workspace',
        description: 'Move window to workspace',
        hasParams: true,
        paramHint: 'workspace number (1-10)',
    },
    {
        value: 'movetoworkspacesilent',
        label: 'Move to Workspace (Silent)',
        description: 'Move window without following',
        hasParams: true,
        paramHint: 'workspace number',
    },
    { value: 'togglefloating', label: 'Toggle Floating', description: 'Toggle floating mode', hasParams: false },
    {
        value: 'fullscreen',
        label: 'Toggle Fullscreen',
        description: 'Toggle fullscreen mode',
        hasParams: true,
        paramHint: '0=full, 1=maximize, 2=no gaps',
    },
    {
        value: 'movefocus',
        label: 'Move Focus',
        description: 'Move focus to direction',
        hasParams: true,
        paramHint: 'l, r, u, d (left, right, up, down)',
    },
    {
        value: 'movewindow',
        label: 'Move Window',
        description: 'Move window to direction',
        hasParams: true,
        paramHint: 'l, r, u, d',
    },
    {
        value: 'resizeactive',
        label: 'Resize Window',
        description: 'Resize the active window',
        hasParams: true,
        paramHint: 'width height (e.g., 20 0)',
    },
    // Hyprland has no togglesplit dispatcher of its own any more: the layout takes it as a message.
    {
        value: 'togglesplit',
        label: 'Toggle Split',
        description: 'Toggle split orientation',
        hasParams: false,
        bindAs: 'layoutmsg, togglesplit',
    },
    { value: 'pseudo', label: 'Toggle Pseudo', description: 'Toggle pseudo-tiling', hasParams: false },
    { value: 'pin', label: 'Pin Window', description: 'Pin window to all workspaces', hasParams: false },
    { value: 'cyclenext', label: 'Cycle Windows', description: 'Cycle to next window', hasParams: false },
    {
        value: 'focusmonitor',
        label: 'Focus Monitor',
        description: 'Focus a monitor',
        hasParams: true,
        paramHint: 'monitor name or +1/-1',
    },
    {
        value: 'movecurrentworkspacetomonitor',
        label: 'Move WS to Monitor',
        description: 'Move workspace to monitor',
        hasParams: true,
        paramHint: 'monitor name',
    },
    { value: 'exit', label: 'Exit Hyprland', description: 'Exit the compositor', hasParams: false },
    { value: 'forcerendererreload', label: 'Reload Renderer', description: 'Force reload renderer', hasParams: false },
];

export const keybindCategories: readonly CategoryRow[] = [
    { id: 'all', label: 'All Keybinds' },
    { id: 'apps', label: 'Applications' },
    { id: 'windows', label: 'Window Management' },
    { id: 'workspaces', label: 'Workspaces' },
    { id: 'system', label: 'System' },
    { id: 'custom', label: 'Custom' },
];

/** The categories an entry can carry: every tab but "all". */
export const entryCategories = keybindCategories.filter(
    (row): row is CategoryRow & { id: KeybindCategory } => row.id !== 'all',
);

type DefaultRow = [ModifierName[], string, string, string, string, KeybindCategory];

// mods, key, dispatcher, params, description, category; ids are "1" to "20" in this order.
const DEFAULT_ROWS: readonly DefaultRow[] = [
    [['SUPER'], 'Return', 'exec', 'kitty', 'Open Terminal', 'apps'],
    [['SUPER'], 'Q', 'killactive', '', 'Close Window', 'windows'],
    [['SUPER'], 'M', 'exit', '', 'Exit Hyprland', 'system'],
    [['SUPER'], 'V', 'togglefloating', '', 'Toggle Floating', 'windows'],
    [['SUPER'], 'D', 'exec', 'wofi --show drun', 'App Launcher', 'apps'],
    [['SUPER'], 'F', 'fullscreen', '0', 'Toggle Fullscreen', 'windows'],
    [['SUPER'], 'left', 'movefocus', 'l', 'Focus Left', 'windows'],
    [['SUPER'], 'right', 'movefocus', 'r', 'Focus Right', 'windows'],
    [['SUPER'], 'up', 'movefocus', 'u', 'Focus Up', 'windows'],
    [['SUPER'], 'down', 'movefocus', 'd', 'Focus Down', 'windows'],
    [['SUPER'], '1', 'workspace', '1', 'Workspace 1', 'workspaces'],
    [['SUPER'], '2', 'workspace', '2', 'Workspace 2', 'workspaces'],
    [['SUPER'], '3', 'workspace', '3', 'Workspace 3', 'workspaces'],
    [['SUPER'], '4', 'workspace', '4', 'Workspace 4', 'workspaces'],
    [['SUPER'], '5', 'workspace', '5', 'Workspace 5', 'workspaces'],
    [['SUPER', 'SHIFT'], '1', 'movetoworkspace', '1', 'Move to WS 1', 'workspaces'],
    [['SUPER', 'SHIFT'], '2', 'movetoworkspace', '2', 'Move to WS 2', 'workspaces'],
    [['SUPER', 'SHIFT'], '3', 'movetoworkspace', '3', 'Move to WS 3', 'workspaces'],
    [['SUPER', 'SHIFT'], '4', 'movetoworkspace', '4', 'Move to WS 4', 'workspaces'],
    [['SUPER', 'SHIFT'], '5', 'movetoworkspace', '5', 'Move to WS 5', 'workspaces'],
];

const freeze = (kb: Keybind): Readonly<Keybind> =>
    Object.freeze({ ...kb, mods: Object.freeze(kb.mods) as ModifierName[] });

export const defaultKeybinds: readonly Readonly<Keybind>[] = Object.freeze(
    DEFAULT_ROWS.map(([mods, key, dispatcher, params, description, category], i) =>
        freeze({ id: String(i + 1), mods, key, dispatcher, params, description, category }),
    ),
);

/** A copy of all seven fields, the modifier list included, so the copy can change alone. */
export function copyKeybind(kb: Readonly<Keybind>): Keybind {
    return { ...kb, mods: [...kb.mods] };
}

/** The dialog's form when a new entry is being added. */
export function blankForm(): Keybind {
    return { id: '', mods: ['SUPER'], key: '', dispatcher: 'exec', params: '', description: '', category: 'custom' };
}

export function catalogRow(dispatcher: string): DispatcherRow | undefined {
    return dispatcherCatalog.find((row) => row.value === dispatcher);
}
