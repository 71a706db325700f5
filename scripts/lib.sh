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
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Installs the web front end's packages when the lock file changed since the last install.
ensure_web_packages() {
  [ -f "$ROOT/desktop/web/package.json" ] || return 0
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
