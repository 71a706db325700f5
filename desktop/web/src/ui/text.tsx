// Text that may not fit its line.

/** A text that may be longer than its line has room for, such as an instance's name: what does
 * not fit is cut with an ellipsis, and the whole text is its title. */
export function TruncatedText({ text, className }: { text: string; className?: string }) {
  return (
    <span className={className ? `truncated-text ${className}` : "truncated-text"} title={text}>
      {text}
    </span>
  );
}
