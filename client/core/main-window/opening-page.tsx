import { BRAND } from "../brand";

/** Shown until the auth client answers the first session question. */
export function OpeningPage() {
  return (
    <div className="qbzm-center-page qbzm-muted" aria-busy="true">
      Opening {BRAND.name}…
    </div>
  );
}
