// The theme server's records as the page reads them. Every field may be
// missing: they come from the server unchecked.

/** The user record, kept whole; the page reads only `username`. */
export type User = Record<string, unknown> & { username?: unknown };

export interface Theme {
    name?: unknown;
    description?: unknown;
    author?: unknown;
    likes?: unknown;
    installs?: unknown;
    settings?: unknown;
    config?: unknown;
    [field: string]: unknown;
}

/** A JSON object: not null, not an array. */
export function isRecord(value: unknown): value is Record<string, unknown> {
    return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** A text field, or the empty text when it is missing or of another kind. */
export function textOf(value: unknown): string {
    return typeof value === 'string' ? value : '';
}
