export type DownloadText = (text: string, fileName: string) => void;

/** How long the temporary address outlives the click that starts the download. */
const RELEASE_AFTER_MS = 60_000;

/**
 * Offers a text as a plain-text download through a temporary object address
 * and a link that is clicked without being added to the page.
 */
export const downloadText: DownloadText = (text, fileName) => {
    const url = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = fileName;
    link.click();
    // The web view fetches the address after the click returns.
    setTimeout(() => URL.revokeObjectURL(url), RELEASE_AFTER_MS);
};
