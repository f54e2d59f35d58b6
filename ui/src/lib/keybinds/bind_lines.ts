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

/**
 * The file's text with its bind lines swapped for a new block. Every other
 * line stays byte for byte, carriage returns included; earlier headings stay
 * too, so each rewrite adds one.
 */
export function replaceBindLines(fileText: string, bindLines: string): string {
    const kept = fileText.split('\n').filter((line) => !isBindLine(line));
    return `${kept.join('\n')}\n\n${KEYBINDS_HEADING}\n${bindLines}`;
}
