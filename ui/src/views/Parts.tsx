import { Fragment } from 'preact';

const SEPARATOR = ' · ';

/**
 * A line of parts joined by " · " that breaks only between parts: each part with its trailing
 * separator stays on one line, so "0.9.0 installed ·" never splits inside a version or a size.
 * The text content is exactly the parts joined by the separator.
 */
export function Parts({ parts }: { parts: readonly string[] }) {
  // A single part is plain text that wraps like any sentence.
  if (parts.length === 1) return <>{parts[0]}</>;
  return (
    <>
      {parts.map((part, index) => {
        const last = index === parts.length - 1;
        return (
          <Fragment key={index}>
            <span class="part">{last ? part : `${part}${SEPARATOR.trimEnd()}`}</span>
            {last ? null : ' '}
          </Fragment>
        );
      })}
    </>
  );
}

/** Splits a line that a status function joined with " · " back into its parts. */
export const partsOf = (line: string): string[] => line.split(SEPARATOR);
