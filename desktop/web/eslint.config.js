import js from "@eslint/js";
import tseslint from "typescript-eslint";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";

export default tseslint.config(
  { ignores: ["dist", "node_modules"] },
  js.configs.recommended,
  ...tseslint.configs.strict,
  {
    files: ["**/*.{ts,tsx}"],
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
    plugins: { "react-hooks": reactHooks },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "warn",
      "@typescript-eslint/no-explicit-any": "error",
      "@typescript-eslint/no-non-null-assertion": "off",
      "@typescript-eslint/no-unused-vars": [
        "error",
        { argsIgnorePattern: "^_", varsIgnorePattern: "^_" },
      ],
    },
  },
  // Imports run one way: app/ composes the features into the window; a feature uses others and
  // the shared layers below it; bridge/ stands on nothing of ours.
  importsBelow("src/{features,preview}/**", ["app"]),
  importsBelow("src/{ui,lib,store}/**", ["app", "features", "preview"]),
  importsBelow("src/bridge/**", ["app", "features", "preview", "ui", "lib", "store"]),
);

/** Forbids the files under `files` to import from the top-level folders `above`. */
function importsBelow(files, above) {
  return {
    files: [`${files}/*.{ts,tsx}`],
    rules: {
      "no-restricted-imports": [
        "error",
        {
          patterns: [
            {
              regex: `^(\\.\\./)+(${above.join("|")})(/|$)`,
              message: `Files here stand below ${above.join(", ")}: move what they need down.`,
            },
          ],
        },
      ],
    },
  };
}
