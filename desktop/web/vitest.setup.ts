import "@testing-library/jest-dom/vitest";
import { configure } from "@testing-library/react";

// Views that start the whole launcher wait on several polls of the sample answers, and a
// lazily loaded dialog is compiled when it first opens; on a busy machine that takes many
// times the library's one-second default. A wait still ends at its condition: the bound only
// decides how long a real failure takes to show.
configure({ asyncUtilTimeout: 30_000 });
