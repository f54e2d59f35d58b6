import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TOAST_MS, Toast } from './toast.svelte';

describe('status line', () => {
    beforeEach(() => vi.useFakeTimers());
    afterEach(() => vi.useRealTimers());

    it('lets the first timer clear a second message shown 1000 ms later', () => {
        const toast = new Toast();
        toast.showToast('first', 'success');
        vi.advanceTimersByTime(1000);
        toast.showToast('second', 'error');
        expect(toast.toastMessage).toBe('second');
        vi.advanceTimersByTime(1999);
        expect(toast.toastMessage).toBe('second');
        vi.advanceTimersByTime(1);
        expect(toast.toastMessage).toBe('');
    });

    it('keeps every timer running: a third message is cleared by the second timer', () => {
        const toast = new Toast();
        toast.showToast('one', 'info');
        vi.advanceTimersByTime(2500);
        toast.showToast('two', 'info');
        vi.advanceTimersByTime(500); // first timer fires
        expect(toast.toastMessage).toBe('');
        toast.showToast('three', 'info');
        vi.advanceTimersByTime(TOAST_MS - 500 - 1);
        expect(toast.toastMessage).toBe('three');
        vi.advanceTimersByTime(1); // the timer of "two"
        expect(toast.toastMessage).toBe('');
    });

    it('keeps the kind after clearing until the next message sets its own', () => {
        const toast = new Toast();
        expect(toast.toastKind).toBe('info');
        toast.showToast('Hyprland not running', 'error');
        vi.advanceTimersByTime(TOAST_MS);
        expect(toast.toastMessage).toBe('');
        expect(toast.toastKind).toBe('error');
        toast.showToast('Monitor info loaded - check console', 'info');
        expect(toast.toastKind).toBe('info');
    });
});
