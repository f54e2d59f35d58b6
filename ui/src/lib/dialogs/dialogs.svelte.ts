/**
 * Open flags of the theme dialogs; every other dialog keeps its own with its
 * flow's state. Closing by the overlay clears a flag and nothing else.
 */
export class DialogFlags {
    publishModalOpen = $state(false);
    themeDetailOpen = $state(false);
    selectedTheme = $state<unknown | null>(null);
    pendingTheme = $state<unknown | null>(null);
}
