/**
 * The name of the platform this page was built for, as the texts say it: "Windows" unless the
 * build passes another through VITE_VELMORA_PLATFORM (the Linux launcher's build passes "Linux").
 * Read on every call so that tests can stub the build setting.
 */
export function platformName(): string {
  const name: unknown = import.meta.env.VITE_VELMORA_PLATFORM;
  return typeof name === 'string' && name !== '' ? name : 'Windows';
}
