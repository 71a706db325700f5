// The outside hosts the interface names, from the one table the core and the page's security
// policy take theirs from too.
import table from "../../../../launcher-core/src/net/addresses.json";

export const hosts = table;
export const MODRINTH_WEBSITE = table.modrinth_website;
export const CURSEFORGE_WEBSITE = `https://${table.curseforge_website_host}`;
