import type { AuthFailureKind } from "./records";

/** The sign-in failure that `account`, `select_account` and `begin_sign_in` reject with. */
export class AuthFailure extends Error {
  readonly kind: AuthFailureKind | string;
  readonly retryAfterSeconds: number | undefined;

  constructor(kind: string, message: string, retryAfterSeconds?: number) {
    super(message);
    this.name = "AuthFailure";
    this.kind = kind;
    this.retryAfterSeconds = retryAfterSeconds;
  }
}

/** A rejection of a command: the native error and its causes joined by ": ". */
export class CommandError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "CommandError";
  }
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null;

/** Turns what the native side rejected with into an `AuthFailure` or a `CommandError`. */
export function readRejection(value: unknown): Error {
  if (value instanceof Error) return value;
  if (typeof value === "string") return new CommandError(value);
  if (isRecord(value) && typeof value.kind === "string" && typeof value.message === "string") {
    const retry = value.retry_after_seconds;
    return new AuthFailure(
      value.kind,
      value.message,
      typeof retry === "number" ? retry : undefined,
    );
  }
  return new CommandError(String(value));
}

/** The text a view shows for a failure. */
export function errorText(error: unknown): string {
  if (error instanceof AuthFailure || error instanceof CommandError) return error.message;
  if (error instanceof Error) return String(error);
  return String(error);
}
