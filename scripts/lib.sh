# Shared by the scripts: installs what is missing and builds. Source it; do not run it.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/orvane-ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$ROOT}
export CCACHE_NOHASHDIR=1

# Installs the Debian packages of scripts/packages.txt that are not installed yet.
ensure_packages() {
  local wanted missing=()
  wanted=$(grep -v '^#' "$ROOT/scripts/packages.txt" | grep -v '^$')
  for package in $wanted; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return
  echo "Installing ${missing[*]}" >&2
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || fail "Installing the Debian packages above needs root or sudo."
    sudo=sudo
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

fail() {
  echo "$*" >&2
  exit 1
}

# The web build's tools (Vite, jsdom) need Node.js 20.19 or a later 20, or 22.12 or newer, with
# npm; Debian 12's own nodejs package is 18.
readonly node_wanted="Node.js 20.19 or a later 20, or 22.12 or newer, with npm"
ensure_node() {
  command -v node >/dev/null && command -v npm >/dev/null ||
    fail "The interface is built with $node_wanted; neither node nor npm is on PATH. Install it first."
  local version major minor
  version=$(node --version)
  IFS=. read -r major minor _ <<<"${version#v}"
  if [ "$major" -gt 22 ] || { [ "$major" -eq 22 ] && [ "$minor" -ge 12 ]; } ||
    { [ "$major" -eq 20 ] && [ "$minor" -ge 19 ]; }; then
    return 0
  fi
  fail "The interface is built with $node_wanted; this node is $version."
}

# Installs the web front end's packages when the lock file changed since the last install.
ensure_web_packages() {
  [ -f "$ROOT/desktop/web/package.json" ] || return 0
  ensure_node
  local stamp="$ROOT/desktop/web/node_modules/.orvane-lock"
  if [ ! -f "$stamp" ] || ! cmp -s "$stamp" "$ROOT/desktop/web/package-lock.json"; then
    (cd "$ROOT/desktop/web" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$ROOT/desktop/web/package-lock.json" "$stamp"
  fi
}

# configure_and_build PRESET [TARGET...]
configure_and_build() {
  local preset=$1
  shift
  [ -f "$ROOT/build/$preset/build.ninja" ] || cmake --preset "$preset" >/dev/null
  cmake --build "$ROOT/build/$preset" --parallel "${ORVANE_JOBS:-$(nproc)}" ${1:+--target "$@"}
}
