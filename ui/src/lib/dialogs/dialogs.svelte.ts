/**
 * Open flags of the dialogs that more than one module opens or closes (the
 * account dialogs and the theme dialogs); the install and keybind dialogs
 * keep theirs with their own state. Closing by the overlay clears a flag and
 * nothing else.
 */
export class DialogFlags {
    publishModalOpen = $state(false);
    loginModalOpen = $state(false);
    registerModalOpen = $state(false);
    themeDetailOpen = $state(false);
    selectedTheme = $state<unknown | null>(null);
    pendingTheme = $state<unknown | null>(null);
}
