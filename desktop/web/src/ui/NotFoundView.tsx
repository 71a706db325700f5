import { Link } from "@tanstack/react-router";

/** The page of an address that leads nowhere, such as a removed instance. */
export function NotFoundView() {
  return (
    <main className="content-page empty-state">
      <h1>Page not found</h1>
      <p>The instance may have been removed, or the link is no longer available.</p>
      <Link to="/" className="button primary">
        Back to your library
      </Link>
    </main>
  );
}
