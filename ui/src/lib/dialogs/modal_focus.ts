/**
 * Keeps the keyboard inside the open dialog. While a dialog is open the rest
 * of the page (lower dialogs included) is inert: nothing there takes focus,
 * clicks or key presses. Focus moves into the dialog when it opens, Tab and
 * Shift+Tab wrap inside it, and when it closes focus goes back to what had it
 * before, or to the next dialog down.
 */

interface OpenDialog {
    overlay: HTMLElement;
    box: HTMLElement;
    /** Where focus goes when the dialog closes, best first. */
    returnTo: HTMLElement[];
    watch: MutationObserver;
}

const stack: OpenDialog[] = [];
/** Elements this module made inert; no other code of the page sets the attribute. */
let madeInert: Element[] = [];
/** Return targets of dialogs closed in this turn, for one that opens in the same turn. */
let pending: HTMLElement[] = [];

const CANDIDATES = 'a[href], button, input, select, textarea, [tabindex], [contenteditable]';

/** What Tab visits inside root, in document order. */
function tabStops(root: Element): HTMLElement[] {
    return [...root.querySelectorAll<HTMLElement>(CANDIDATES)].filter(
        (el) =>
            el.tabIndex >= 0 &&
            !el.matches(':disabled') &&
            el.getClientRects().length > 0 &&
            getComputedStyle(el).visibility !== 'hidden',
    );
}

function makeRestInert(): void {
    for (const el of madeInert) el.removeAttribute('inert');
    madeInert = [];
    const top = stack.at(-1);
    if (!top) return;
    // Every sibling of the overlay and of each of its ancestors: that is the whole page but the overlay.
    for (let node: Element = top.overlay; node.parentElement && node !== document.body; node = node.parentElement) {
        for (const sibling of node.parentElement.children) {
            if (sibling === node || sibling.hasAttribute('inert')) continue;
            sibling.setAttribute('inert', '');
            madeInert.push(sibling);
        }
    }
}

function focusInto(dialog: OpenDialog): void {
    (tabStops(dialog.box)[0] ?? dialog.box).focus();
}

function restore(targets: HTMLElement[]): void {
    const top = stack.at(-1);
    const fits = (el: HTMLElement) => el.isConnected && !el.closest('[inert]') && (!top || top.overlay.contains(el));
    const target = targets.find(fits);
    if (target) target.focus();
    else if (top && !top.box.contains(document.activeElement)) focusInto(top);
}

// With the rest of the page inert the engine's own Tab order already stays in
// the dialog; this only puts back a focus that ended outside its stops (on the
// box, on the page's body). It looks once every listener has had the key, so
// a Tab the key recorder took (default prevented) stays the recorder's.
function onKeyDown(event: KeyboardEvent): void {
    if (event.key !== 'Tab' || event.altKey || event.ctrlKey || event.metaKey) return;
    setTimeout(() => {
        const top = stack.at(-1);
        if (event.defaultPrevented || !top) return;
        const stops = tabStops(top.box);
        if (stops.includes(document.activeElement as HTMLElement)) return;
        (stops.length === 0 ? top.box : event.shiftKey ? stops[stops.length - 1] : stops[0]).focus();
    });
}

/**
 * Takes the keyboard for a dialog that has just been drawn (its overlay and
 * its box, which must be focusable itself); returns what gives it back.
 */
export function holdFocus(overlay: HTMLElement, box: HTMLElement): () => void {
    const active = document.activeElement;
    const returnTo: HTMLElement[] = [];
    if (active instanceof HTMLElement && active !== document.body) returnTo.push(active);
    // Opened in the turn another closed (Publish's "Login"): it returns where that one would have.
    returnTo.push(...pending);
    pending = [];
    // A focused control the dialog swaps for another ("Record Key" and its
    // "Cancel") takes focus with it to the page's body; the box keeps it.
    const watch = new MutationObserver(() => {
        if (stack.at(-1) === dialog && !box.contains(document.activeElement)) box.focus();
    });
    watch.observe(box, { childList: true, subtree: true });
    const dialog: OpenDialog = { overlay, box, returnTo, watch };
    if (stack.length === 0) window.addEventListener('keydown', onKeyDown);
    stack.push(dialog);
    makeRestInert();
    focusInto(dialog);

    return () => {
        const at = stack.indexOf(dialog);
        if (at < 0) return;
        stack.splice(at, 1);
        dialog.watch.disconnect();
        if (stack.length === 0) window.removeEventListener('keydown', onKeyDown);
        makeRestInert();
        if (at < stack.length) {
            // A lower dialog closed under another: that one now returns where this one would have.
            stack[at].returnTo.push(...dialog.returnTo);
            return;
        }
        // After the turn, once every dialog that closes or opens with this one has.
        pending.push(...dialog.returnTo);
        queueMicrotask(() => {
            const targets = pending;
            pending = [];
            if (targets.length > 0) restore(targets);
        });
    };
}
