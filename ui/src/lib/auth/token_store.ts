// The bearer token lives in the desktop's secret store, reached through the
// shell's commands; it is never written to page storage.

/** Keep replaces an earlier token; read gives none when nothing is kept. */
export interface TokenStore {
    keep(token: string): Promise<void>;
    read(): Promise<string | null>;
    remove(): Promise<void>;
}

type Invoke = (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;

/** The token store over the shell's three secret commands. */
export function shellTokenStore(invoke: Invoke): TokenStore {
    return {
        keep: async (token) => {
            await invoke('shell:secret.keep', { token });
        },
        read: async () => {
            const token = await invoke('shell:secret.read', {});
            return typeof token === 'string' ? token : null;
        },
        remove: async () => {
            await invoke('shell:secret.remove', {});
        },
    };
}
