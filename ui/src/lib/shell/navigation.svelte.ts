import { labelOf, type SectionId } from './navigation';

/** Which panel is shown. A click on the library reloads it every time. */
export class Navigation {
    activeSection = $state<SectionId>('setup');
    title = $derived(labelOf(this.activeSection));

    #openLibrary: () => void;

    constructor(openLibrary: () => void) {
        this.#openLibrary = openLibrary;
    }

    select = (id: SectionId) => {
        this.activeSection = id;
        if (id === 'library') this.#openLibrary();
    };
}
