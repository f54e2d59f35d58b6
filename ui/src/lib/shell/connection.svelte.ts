/** The page's one connection flag; only the connection check writes it. */
export class Connection {
    hyprlandRunning = $state(false);
}
