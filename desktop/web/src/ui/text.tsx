// Text that may not fit its line.
import type { ReactNode } from "react";

/** A text that may be longer than its line has room for, such as an instance's name: what does
 * not fit is cut with an ellipsis, and the whole text is its title. On one line by default; with
 * `wrap` (for a dialog's title or a name inside a sentence, where the end must still be read) it
 * wraps, anywhere if it must, over a few lines before the ellipsis. */
export function TruncatedText({
  text,
  className,
  wrap = false,
}: {
  text: string;
  className?: string;
  wrap?: boolean;
}) {
  return (
    <span
      className={className ? `truncated-text ${className}` : "truncated-text"}
      data-wrap={wrap ? "" : undefined}
      title={text}
    >
      {text}
    </span>
  );
}

/** A title that may be a plain text: such a text may wrap over a few lines before it is cut. */
export function WrappingTitle({ title }: { title: ReactNode }) {
  return typeof title === "string" ? <TruncatedText text={title} wrap /> : title;
}
