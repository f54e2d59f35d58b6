import { getContext, setContext } from 'svelte';
import type { PageState } from './page.svelte';

// AppShell sets the one page state here; the frame, the panels and the
// dialogs take what they draw from it, so no state is handed down through
// components that do not draw it.
const PAGE = Symbol('page');

export function providePage(page: PageState): PageState {
    return setContext(PAGE, page);
}

export function usePage(): PageState {
    const page = getContext<PageState | undefined>(PAGE);
    if (!page) throw new Error('no page state: the component is drawn outside AppShell');
    return page;
}

/** The context for a component drawn on its own, as the specs draw one. */
export function pageContext(page: PageState): Map<symbol, PageState> {
    return new Map([[PAGE, page]]);
}
