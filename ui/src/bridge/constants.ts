/** The exact sentence with which the service fails an install whose download was cancelled. */
export const DOWNLOAD_CANCELLED = 'Download cancelled.';

/** The id that progress events of the launcher's own update carry; no product uses it. */
export const LAUNCHER_PROGRESS_ID = 'launcher';
