#!/usr/bin/env python3
"""Checks that includes point upward in the layer order, never down or sideways into a later layer."""
import re
import subprocess
import sys

# Lower layers first. A file may include its own layer and those above it in this list.
LAYERS = [
    "support",
    "platform",
    "backend-protocol",
    "launcher-core/src/files",
    "launcher-core/src/model",
    "launcher-core/src/net",
    "launcher-core/src/providers",
    "launcher-core/src/content",
    "launcher-core/src/instances",
    "launcher-core/src/auth",
    "launcher-core/src/session",
    "launcher-core/src/install",
    "launcher-core/src/packs",
    "launcher-core/src/mod_updates",
    "launcher-core/src/storage",
    "launcher-core/src/social",
    "launcher-core/src/launcher",
    "desktop/src/shell",
    "desktop/src/updates",
    "desktop/src/app",
    "desktop/src/commands",
]
# How each layer's files are named in an include.
ROOTS = {"launcher-core/src/": "", "desktop/src/": ""}


def include_name(layer):
    for prefix, replacement in ROOTS.items():
        if layer.startswith(prefix):
            return replacement + layer[len(prefix):]
    return layer


def layer_of(path):
    best = None
    for index, layer in enumerate(LAYERS):
        if path == layer or path.startswith(layer + "/"):
            best = index
    return best


def main():
    files = subprocess.run(["git", "ls-files", "-co", "--exclude-standard", "*.cpp", "*.hpp"],
                           capture_output=True, text=True, check=True).stdout.split()
    names = {include_name(layer): index for index, layer in enumerate(LAYERS)}
    failures = []
    for path in files:
        if "/tests/" in path or path.startswith(("tests/", "bench/")):
            continue
        own = layer_of(path)
        if own is None:
            continue
        with open(path, encoding="utf-8", errors="replace") as source:
            for number, line in enumerate(source, 1):
                found = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
                if not found:
                    continue
                target = found[1]
                target_layer = None
                for name, index in names.items():
                    if target.startswith(name + "/"):
                        target_layer = index if target_layer is None else max(target_layer, index)
                if target_layer is not None and target_layer > own:
                    failures.append(f"{path}:{number}: {LAYERS[own]} may not include {target}")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
