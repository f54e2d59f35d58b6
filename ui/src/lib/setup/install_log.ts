// The install dialog's log box: only the last lines count, so a batch of many
// lines costs no more than its tail.

export interface ShownLines {
    lines: string[];
    /** The running number of lines[0] among all lines received; a row's key. */
    first: number;
}

/**
 * What the box shows after `added` arrived behind `shown`, with `skipped`
 * lines between them that were left out unseen: the last `max`, oldest first.
 * Lines are left out only when at least `max` came after them, so a skip
 * pushes out everything shown before it.
 */
export function appendLines(
    shown: readonly string[],
    first: number,
    added: readonly unknown[],
    max: number,
    skipped = 0,
): ShownLines {
    const fromAdded = Math.min(added.length, max);
    const fromShown = skipped > 0 ? 0 : Math.min(shown.length, max - fromAdded);
    const lines = [
        ...shown.slice(shown.length - fromShown),
        ...added.slice(added.length - fromAdded).map(String),
    ];
    return { lines, first: first + shown.length + skipped + added.length - lines.length };
}

/**
 * Whether a box scrolled this far shows its last line: it then follows the
 * lines that come. A pixel or two of rounding still counts as the end.
 */
export function followsNewest(scrollTop: number, clientHeight: number, scrollHeight: number): boolean {
    return scrollHeight - scrollTop - clientHeight <= 2;
}
