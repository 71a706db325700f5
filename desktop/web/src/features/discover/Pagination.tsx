// Page controls for a paged list. The page count keeps its last value while the next page
// loads, so it does not flash to a dash on every step.
import { useState } from "react";
import { groupedNumber } from "../../lib/catalogue";
import { CrossfadeText } from "../../ui/display";
import { AssetIcon } from "../../ui/icons";
import { everyPress } from "../../ui/presses";

export function Pagination({
  page,
  total,
  onPage,
  loading,
  label,
}: {
  page: number;
  total: number;
  onPage: (page: number) => void;
  loading: boolean;
  label: string;
}) {
  const [shown, setShown] = useState<number | undefined>(loading ? undefined : Math.max(1, total));
  if (!loading && shown !== Math.max(1, total)) setShown(Math.max(1, total));
  return (
    <nav className="discovery-pagination" aria-label={label}>
      <button
        type="button"
        className="icon-button"
        aria-label="Previous page"
        {...everyPress}
        disabled={page <= 1 || loading}
        onClick={() => onPage(page - 1)}
      >
        <AssetIcon icon="iteration/imgChevronBackward.svg" />
      </button>
      <span className="discovery-page-number">
        Page <strong>{page}</strong> of{" "}
        <CrossfadeText value={shown === undefined ? "—" : groupedNumber(shown)} />
      </span>
      <button
        type="button"
        className="icon-button"
        aria-label="Next page"
        {...everyPress}
        disabled={loading || page >= total}
        onClick={() => onPage(page + 1)}
      >
        <AssetIcon icon="iteration/imgChevronForward.svg" />
      </button>
    </nav>
  );
}
