import { errorText, type Backend } from '../commands';
import type { ShowToast } from './toast.svelte';

/** "Detect Monitors": asks whatever the connection flag says; keeps nothing. */
export async function detectMonitors(
    backend: Backend,
    showToast: ShowToast,
    log: (value: unknown) => void = (value) => console.log('Monitors:', value),
): Promise<void> {
    try {
        const answer = await backend.invoke('get_monitors');
        log(JSON.parse(answer));
        showToast('Monitor info loaded - check console', 'info');
    } catch (err) {
        showToast(`Error: ${errorText(err)}`, 'error');
    }
}
