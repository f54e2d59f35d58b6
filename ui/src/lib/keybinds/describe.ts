import { catalogRow, type KeybindCategory } from './tables';

const DIRECTIONS: Readonly<Record<string, string>> = { l: 'Left', r: 'Right', u: 'Up', d: 'Down' };

/** The description a saved entry gets when the user left it empty. */
export function describeKeybind(dispatcher: string, params: string): string {
    switch (dispatcher) {
        case 'exec': {
            const blank = params.indexOf(' ');
            return `Run ${blank === -1 ? params : params.slice(0, blank)}`;
        }
        case 'workspace':
            return `Workspace ${params}`;
        case 'movetoworkspace':
            return `Move to WS ${params}`;
        case 'movefocus':
            return `Focus ${Object.hasOwn(DIRECTIONS, params) ? DIRECTIONS[params] : params}`;
        default:
            return catalogRow(dispatcher)?.label ?? dispatcher;
    }
}

const CATEGORY_OF: Readonly<Record<string, KeybindCategory>> = {
    exec: 'apps',
    workspace: 'workspaces',
    movetoworkspace: 'workspaces',
    movetoworkspacesilent: 'workspaces',
    killactive: 'windows',
    togglefloating: 'windows',
    fullscreen: 'windows',
    movefocus: 'windows',
    movewindow: 'windows',
    resizeactive: 'windows',
    togglesplit: 'windows',
    pseudo: 'windows',
    pin: 'windows',
    cyclenext: 'windows',
    exit: 'system',
    forcerendererreload: 'system',
};

/** The category a saved entry gets in place of "custom". */
export function categoryForDispatcher(dispatcher: string): KeybindCategory {
    return Object.hasOwn(CATEGORY_OF, dispatcher) ? CATEGORY_OF[dispatcher] : 'custom';
}
