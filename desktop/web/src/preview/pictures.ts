// Our own drawings for the design preview's sample entries and accounts. The build writes
// them under /assets/figma/iteration/; the preview's sample data names them.

const svg = (body: string, size = 64) =>
  `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${size} ${size}">${body}</svg>`;

/** A low sun over layered hills: the speedrun entry. */
const dusk = svg(
  `<defs><linearGradient id="s" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#2a1f3d"/><stop offset="1" stop-color="#e07a4f"/></linearGradient></defs>` +
    `<rect width="64" height="64" fill="url(#s)"/><circle cx="44" cy="34" r="9" fill="#ffd28a"/>` +
    `<path d="M0 44l14-8 12 6 14-10 24 12v20H0Z" fill="#3b2a4a"/><path d="M0 52l18-6 16 5 30-8v21H0Z" fill="#1d1626"/>`,
);

/** A meadow with a lone tree at noon: the singleplayer world. */
const meadow = svg(
  `<rect width="64" height="64" fill="#7fb5e6"/><circle cx="14" cy="14" r="6" fill="#fff4c2"/>` +
    `<path d="M0 42h64v22H0Z" fill="#5f9b4c"/><path d="M0 48h64v16H0Z" fill="#4b7f3c"/>` +
    `<rect x="40" y="28" width="4" height="16" fill="#6b4a2e"/><circle cx="42" cy="26" r="9" fill="#3f7a35"/>`,
);

/** Night towers with lit windows: the server entry. */
const towers = svg(
  `<rect width="64" height="64" fill="#101a2e"/><circle cx="50" cy="12" r="4" fill="#e8eef8"/>` +
    `<path d="M6 64V30h12v34Zm16 0V18h14v46Zm18 0V36h10v28Zm12 0V26h8v38Z" fill="#1e2d4a"/>` +
    `<path d="M25 24h3v3h-3Zm6 0h3v3h-3Zm-6 8h3v3h-3Zm6 8h3v3h-3ZM9 36h3v3H9Zm34 6h3v3h-3Zm12-10h2v3h-2Z" fill="#f3c969"/>`,
);

/** A rounded face in two tones: the first mock account. */
const avatarA = svg(
  `<rect width="64" height="64" rx="10" fill="#2b4a63"/><circle cx="32" cy="26" r="12" fill="#8bccff"/><path d="M12 58c2-12 10-18 20-18s18 6 20 18Z" fill="#58acf0"/>`,
);

/** A second face, warm: every other mock account. */
const avatarB = svg(
  `<rect width="64" height="64" rx="10" fill="#4a3324"/><circle cx="32" cy="26" r="12" fill="#f0b38a"/><path d="M12 58c2-12 10-18 20-18s18 6 20 18Z" fill="#d9885a"/>`,
);

/** A blocky player seen from the front: the first mock account's skin. */
const character =
  `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 32" shape-rendering="crispEdges">` +
  `<rect x="4" y="0" width="8" height="8" fill="#8a5a3c"/><rect x="4" y="0" width="8" height="3" fill="#3b2416"/>` +
  `<rect x="5" y="4" width="2" height="1" fill="#fff"/><rect x="9" y="4" width="2" height="1" fill="#fff"/>` +
  `<rect x="6" y="4" width="1" height="1" fill="#2b4a63"/><rect x="9" y="4" width="1" height="1" fill="#2b4a63"/>` +
  `<rect x="6" y="6" width="4" height="1" fill="#5e3a26"/>` +
  `<rect x="4" y="8" width="8" height="12" fill="#2f7fbf"/><rect x="4" y="8" width="8" height="2" fill="#58acf0"/>` +
  `<rect x="0" y="8" width="4" height="12" fill="#2f7fbf"/><rect x="12" y="8" width="4" height="12" fill="#2f7fbf"/>` +
  `<rect x="0" y="17" width="4" height="3" fill="#8a5a3c"/><rect x="12" y="17" width="4" height="3" fill="#8a5a3c"/>` +
  `<rect x="4" y="20" width="4" height="12" fill="#3a3f6b"/><rect x="8" y="20" width="4" height="12" fill="#323760"/>` +
  `<rect x="4" y="30" width="8" height="2" fill="#555"/></svg>`;

export const previewPictures: Readonly<Record<string, string>> = {
  "preview-dusk.svg": dusk,
  "preview-meadow.svg": meadow,
  "preview-towers.svg": towers,
  "preview-avatar-a.svg": avatarA,
  "preview-avatar-b.svg": avatarB,
  "preview-character.svg": character,
};
