import { catalogRow, type Keybind } from './tables';

/** The comment line that heads the block Apply All appends. */
export const KEYBINDS_HEADING = '# Keybinds';

/** One entry as Hyprland reads it; nothing is trimmed, escaped or checked. */
export function bindLine(kb: Pick<Keybind, 'mods' | 'key' | 'dispatcher' | 'params'>): string {
    const dispatcher = catalogRow(kb.dispatcher)?.bindAs ?? kb.dispatcher;
    const line = `bind = ${kb.mods.join(' ')}, ${kb.key}, ${dispatcher}`;
    return kb.params === '' ? line : `${line}, ${kb.params}`;
}

/** The whole list, one line each, with no line end after the last. */
export function buildBindLines(list: readonly Keybind[]): string {
    return list.map(bindLine).join('\n');
}

/**
 * A line the rewrite drops: "bind =" once its surrounding white space is
 * gone. "bind=", "bind  =", "binde =" and comments mentioning bind all stay.
 */
export function isBindLine(line: string): boolean {
    return line.trim().startsWith('bind =');
}

/** The heading Apply All wrote, also in a file whose line ends were turned into CRLF. */
function isKeybindsHeading(line: string): boolean {
    return line.trim() === KEYBINDS_HEADING;
}

/**
 * The file's text with its bind lines swapped for a new block. Every other
 * line stays byte for byte, carriage returns included, except the block's
 * own heading: it goes with the empty line the block put before it, so the
 * text before the block is what it was and a rewrite of a rewrite changes
 * nothing but the bind lines. Files that earlier runs gave several headings
 * come out with one.
 */
export function replaceBindLines(fileText: string, bindLines: string): string {
    const kept: string[] = [];
    for (const line of fileText.split('\n')) {
        if (isBindLine(line)) continue;
        if (isKeybindsHeading(line)) {
            if (kept.length > 0 && kept[kept.length - 1] === '') kept.pop();
            continue;
        }
        kept.push(line);
    }
    return `${kept.join('\n')}\n\n${KEYBINDS_HEADING}\n${bindLines}`;
}
