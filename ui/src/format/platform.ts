/**
 * The name of the platform this page was built for, as the texts say it: "Windows" unless the
 * build passes another through VITE_VELMORA_PLATFORM (the Linux launcher's build passes "Linux").
 * Read on every call so that tests can stub the build setting.
 */
export function platformName(): string {
  const name: unknown = import.meta.env.VITE_VELMORA_PLATFORM;
  return typeof name === 'string' && name !== '' ? name : 'Windows';
}

/**
 * True in the Linux launcher's page. The Linux launcher runs no setup programs and is installed
 * and updated by the system's package manager, so some texts and controls differ.
 */
export function isLinuxBuild(): boolean {
  return platformName() === 'Linux';
}

/** How the texts name the user's machine: "this PC" on Windows, "this computer" on Linux. */
export function thisMachine(): string {
  return isLinuxBuild() ? 'this computer' : 'this PC';
}
