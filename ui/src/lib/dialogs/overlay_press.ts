/**
 * Whether a click on a dialog's overlay closes the dialog. A press and a
 * release on two elements make a click on the nearest element holding both,
 * so a drag from a field out past the box (selecting its text) or from the
 * overlay into the box is a click on the overlay; only a press and a release
 * both on the overlay itself close it.
 */
export class OverlayPress {
    #pressed = false;
    #released = false;

    /** The button went down; `onOverlay` when on the overlay itself, not in the box. */
    press = (onOverlay: boolean) => {
        this.#pressed = onOverlay;
        this.#released = false;
    };

    release = (onOverlay: boolean) => {
        this.#released = onOverlay;
    };

    /** For the click that follows the release: true when it closes the dialog. */
    closes = (): boolean => {
        const closes = this.#pressed && this.#released;
        this.#pressed = this.#released = false;
        return closes;
    };
}
