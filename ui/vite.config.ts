import { defineConfig } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';

// The shell embeds exactly four files (index.html, one script, one stylesheet,
// mascot.png), so the build must not split chunks or inline assets.
export default defineConfig({
    base: '/',
    plugins: [svelte()],
    resolve: process.env.VITEST ? { conditions: ['browser'] } : undefined,
    build: {
        // Vite 7's default ("baseline widely available"), which the page was
        // built for before: the web view's engine is newer still. Vite 6's own
        // default would lower class fields and the like for older browsers.
        target: ['chrome107', 'edge107', 'firefox104', 'safari16'],
        outDir: process.env.TARNVIK_UI_OUT_DIR || 'dist',
        emptyOutDir: true,
        assetsInlineLimit: 0,
        cssCodeSplit: false,
        modulePreload: false,
        rollupOptions: {
            output: {
                inlineDynamicImports: true,
                entryFileNames: 'assets/index-[hash].js',
                assetFileNames: 'assets/index-[hash][extname]',
            },
        },
    },
    test: {
        include: ['src/**/*.spec.ts'],
        environment: 'node',
        // Specs named *.svelte.spec.ts run with modules compiled as for the page, so effects run.
        testTransformMode: { web: ['**/*.svelte.spec.ts'] },
    },
});
