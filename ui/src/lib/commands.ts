// The backend commands, their argument objects and their answers, so that
// every call the page makes is checked by the compiler.

import type { BatchHandler } from './bridge';

export type { BatchHandler };

export interface SystemInfo {
    distro_id: string;
    distro_name: string;
    distro_version: string;
    hyprland_installed: boolean;
    hyprland_version: string;
    hyprland_running: boolean;
    package_manager: string;
    build_supported: boolean;
}

export type InstallCommand = 'install_hyprland_package' | 'install_hyprland_deps' | 'build_hyprland_from_source';

/** An install under way: this Tarnvik's (its command and last progress text), or another's (null, ""). */
export interface CurrentInstall {
    command: InstallCommand | null;
    status: string;
}

type NoArgs = Record<string, never>;

export interface Commands {
    hyprctl: { args: { args: string[] }; result: string };
    get_option: { args: { option: string }; result: string };
    read_config: { args: NoArgs; result: string };
    write_config: { args: { content: string }; result: null };
    get_monitors: { args: NoArgs; result: string };
    apply_setting: { args: { keyword: string; value: string }; result: string };
    export_config: { args: NoArgs; result: string };
    get_workspaces: { args: NoArgs; result: string };
    reload_hyprland: { args: NoArgs; result: string };
    get_system_info: { args: NoArgs; result: SystemInfo };
    check_hyprland_running: { args: NoArgs; result: boolean };
    check_hyprland_in_repos: { args: NoArgs; result: boolean };
    install_hyprland_deps: { args: NoArgs; result: null };
    install_hyprland_package: { args: { packageManager: string }; result: null };
    build_hyprland_from_source: { args: NoArgs; result: null };
    /** What a page that comes back asks at start-up: null when no install runs. */
    current_install: { args: NoArgs; result: CurrentInstall | null };
    /** Answers once no install runs, in this Tarnvik or another. */
    wait_for_install: { args: NoArgs; result: null };
}

export type CommandName = keyof Commands;
export type CommandArgs<C extends CommandName> = Commands[C]['args'];
export type CommandResult<C extends CommandName> = Commands[C]['result'];

// Commands without arguments may be called without an object.
type ArgsParam<C extends CommandName> = NoArgs extends CommandArgs<C> ? [args?: CommandArgs<C>] : [args: CommandArgs<C>];

/** The untyped bridge to the shell, as `lib/bridge.ts` exports it. */
export interface Bridge {
    invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
    listen(event: string, handler: (payload: unknown) => void): Promise<() => Promise<void>>;
    /**
     * The handler takes the payloads that arrived together at once, oldest
     * first; with `last`, older ones beyond that many may be left out, and
     * `skipped` says how many were.
     */
    listenBatches(event: string, handler: BatchHandler, last?: number): Promise<() => Promise<void>>;
    openUrl(url: string): Promise<void>;
}

export interface Backend {
    invoke<C extends CommandName>(cmd: C, ...args: ArgsParam<C>): Promise<CommandResult<C>>;
    listen(event: string, handler: (payload: unknown) => void): Promise<() => Promise<void>>;
    listenBatches(event: string, handler: BatchHandler, last?: number): Promise<() => Promise<void>>;
    openUrl(url: string): Promise<void>;
}

/** Wraps the bridge; a command without arguments is sent an empty object. */
export function createBackend(bridge: Bridge): Backend {
    return {
        invoke: <C extends CommandName>(cmd: C, ...args: ArgsParam<C>) =>
            bridge.invoke(cmd, (args[0] ?? {}) as Record<string, unknown>) as Promise<CommandResult<C>>,
        listen: (event, handler) => bridge.listen(event, handler),
        listenBatches: (event, handler, last) => bridge.listenBatches(event, handler, last),
        openUrl: (url) => bridge.openUrl(url),
    };
}

/** The text of a refusal or a thrown error, for the status line. */
export function errorText(err: unknown): string {
    if (typeof err === 'string') return err;
    if (err instanceof Error) return err.message;
    return String(err);
}
