// Addresses fixed when the page is built.

/** Theme-server base address, without a trailing slash. */
export const THEME_SERVER: string = (import.meta.env.VITE_THEME_SERVER || 'https://themes.tarnvik.io/api').replace(/\/+$/, '');

/** Host of the Hyprland installation guide. */
export const GUIDE_HOST: string = (import.meta.env.VITE_GUIDE_HOST || 'https://wiki.hypr.land').replace(/\/+$/, '');

export const GUIDE_URL = `${GUIDE_HOST}/Getting-Started/Installation/`;
