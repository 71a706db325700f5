import "@testing-library/jest-dom/vitest";
import { configure } from "@testing-library/react";

// Views that start the whole launcher wait on several polls of the sample answers; on a busy
// machine those take longer than the library's one-second default.
configure({ asyncUtilTimeout: 8_000 });
