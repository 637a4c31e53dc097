export const FALLBACK_ERROR = 'Something went wrong. Please try again.';

/** Turns whatever a failed call rejected with into one sentence the user can read. */
export function errorText(failure: unknown): string {
  if (typeof failure === 'string' && failure.trim() !== '') return failure;
  if (failure instanceof Error && failure.message.trim() !== '') return failure.message;
  return FALLBACK_ERROR;
}
