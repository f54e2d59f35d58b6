/// <reference types="svelte" />
/// <reference types="vite/client" />

interface ImportMetaEnv {
    readonly VITE_THEME_SERVER?: string;
    readonly VITE_GUIDE_HOST?: string;
}

interface ImportMeta {
    readonly env: ImportMetaEnv;
}
