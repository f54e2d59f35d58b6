// A whole page state on the fakes, and its components drawn with it on the
// server side (no DOM), for the component specs.

import type { Component } from 'svelte';
import { render } from 'svelte/server';
import { vi } from 'vitest';
import { PageState } from '../lib/shell/page.svelte';
import { pageContext } from '../lib/shell/page_context';
import { FakeBridge } from './fake_bridge';
import { FakeFetch } from './fake_fetch';
import { MemoryStorage } from './fake_stores';

/** The page each state module of a fake page belongs to. */
const pageOf = new WeakMap<object, PageState>();

export function fakePage(bridge = new FakeBridge()): PageState {
    const page = new PageState(bridge, vi.fn(), new MemoryStorage(), new FakeFetch().fetch);
    for (const part of [page, ...Object.values(page)]) {
        if (typeof part === 'object' && part !== null) pageOf.set(part, page);
    }
    return page;
}

/** The markup a component draws from a fake page, given the page or one of its state modules. */
export function drawn(component: Component, state: object): string {
    const page = pageOf.get(state);
    if (!page) throw new Error('the state is not part of a fakePage()');
    return render(component, { context: pageContext(page) }).body;
}
