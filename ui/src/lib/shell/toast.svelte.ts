export type ToastKind = 'success' | 'error' | 'info';

/** How long one message keeps the status line. */
export const TOAST_MS = 3000;

export type ShowToast = (message: string, kind: ToastKind) => void;

/**
 * The page's one status line. Every message starts its own timer, never
 * cancelled, that empties the line whatever it shows by then; the kind stays.
 */
export class Toast {
    toastMessage = $state('');
    toastKind = $state<ToastKind>('info');

    showToast: ShowToast = (message, kind) => {
        this.toastMessage = message;
        this.toastKind = kind;
        setTimeout(() => {
            this.toastMessage = '';
        }, TOAST_MS);
    };
}
