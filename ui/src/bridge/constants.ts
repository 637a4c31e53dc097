// The texts the page matches exactly against what the service sends, read from the contract file
// the service's tests check too, so the two sides cannot drift apart.
import { launcherId, sentences } from './contract.json';

/** The exact sentence with which the service fails an install whose download was cancelled. */
export const DOWNLOAD_CANCELLED: string = sentences.downloadCancelled;

/** The id that progress events of the launcher's own update carry; no product uses it. */
export const LAUNCHER_PROGRESS_ID: string = launcherId;
