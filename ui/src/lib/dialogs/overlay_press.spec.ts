import { describe, expect, it } from 'vitest';
import { OverlayPress } from './overlay_press';

const OVERLAY = true;
const BOX = false;

describe('a click on the overlay', () => {
    it.each([
        ['on the overlay and released on it closes', OVERLAY, OVERLAY, true],
        ['in the box and released on the overlay keeps the dialog', BOX, OVERLAY, false],
        ['on the overlay and released in the box keeps the dialog', OVERLAY, BOX, false],
        ['in the box and released in it keeps the dialog', BOX, BOX, false],
    ])('pressed %s', (_name, pressed, released, closes) => {
        const overlay = new OverlayPress();
        overlay.press(pressed);
        overlay.release(released);
        expect(overlay.closes()).toBe(closes);
    });

    it('needs a press of its own: none before it, or one already used by an earlier click', () => {
        const overlay = new OverlayPress();
        expect(overlay.closes()).toBe(false);
        overlay.press(OVERLAY);
        overlay.release(OVERLAY);
        expect(overlay.closes()).toBe(true);
        overlay.release(OVERLAY);
        expect(overlay.closes()).toBe(false);
    });

    it('forgets a release on the overlay once the button goes down again in the box', () => {
        const overlay = new OverlayPress();
        overlay.press(OVERLAY);
        overlay.release(OVERLAY);
        overlay.press(BOX);
        expect(overlay.closes()).toBe(false);
    });
});
