/** The operations the page runs once after its first drawing. */
export interface StartupSteps {
    restoreLogin(): void | Promise<void>;
    loadSystemInfo(): Promise<void>;
    /** Sends the event subscriptions; must not wait for them. */
    subscribe(): void;
    /** Shows an install under way; must not wait for its end. */
    rejoinInstall(): Promise<void>;
    checkHyprland(): Promise<void>;
    hyprlandRunning(): boolean;
    loadConfig(): Promise<void>;
}

async function attempt(step: () => void | Promise<void>): Promise<void> {
    try {
        await step();
    } catch (err) {
        // Each operation reports its own failures; this only keeps one that
        // slipped through from stopping the steps after it.
        console.error(err);
    }
}

/** Runs the steps strictly one after the other; no failure stops the next. */
export async function runStartup(steps: StartupSteps): Promise<void> {
    await attempt(() => steps.restoreLogin());
    await attempt(() => steps.loadSystemInfo());
    await attempt(() => steps.subscribe());
    await attempt(() => steps.rejoinInstall());
    await attempt(() => steps.checkHyprland());
    if (steps.hyprlandRunning()) await attempt(() => steps.loadConfig());
}
