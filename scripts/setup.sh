#!/usr/bin/env bash
# Installs whatever the build and the tests need and is missing. Quiet when all is there.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  nlohmann-json3-dev rapidjson-dev libcpp-httplib-dev libtomlplusplus-dev libzip-dev libssl-dev
  libspdlog-dev libfmt-dev libbrotli-dev zlib1g-dev googletest libgtest-dev libbenchmark-dev
  chromium wrk
)

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

# Prints those of the named packages that are not installed.
not_installed() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

# Installs the named packages, after updating the package lists.
apt_install() {
  echo "setup: installing $*"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}

mapfile -t missing < <(not_installed "${PACKAGES[@]}")
# Node.js may come from elsewhere than Debian (its npm then conflicts with Debian's): ask for the commands.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
if ((${#missing[@]})); then apt_install "${missing[@]}"; fi

# The front end's packages (web/ is its own npm project), reinstalled only when its lock file changed.
if [ -f web/package-lock.json ]; then
  stamp=web/node_modules/.lock-stamp
  want=$(sha256sum web/package-lock.json | cut -d' ' -f1)
  if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
    echo "setup: npm ci in web/"
    (cd web && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
    echo "$want" > "$stamp"
  fi
fi

# --- Windows cross build (only with WINDOWS=1, which `make windows` sets) -------------------
# The mingw-w64 compiler (posix threads variant, for std::thread), zlib for the cross target,
# Wine to run the tests, a virtual display and its screen dump (xwd) for the app window's tests, and
# Debian's source packages for libraries that have no mingw build.
if [ "${WINDOWS:-0}" = "1" ]; then
  WIN_PACKAGES=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 dpkg-dev xvfb x11-apps)
  src_list=/etc/apt/sources.list.d/quenlow-deb-src.sources
  need_update=0
  if [ ! -f "$src_list" ] && ! grep -rqs 'deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    echo "setup: adding Debian source packages (deb-src) for the Windows build"
    $SUDO tee "$src_list" >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    need_update=1
  fi
  mapfile -t win_missing < <(not_installed "${WIN_PACKAGES[@]}")
  if ((${#win_missing[@]})); then
    apt_install "${win_missing[@]}"
  elif ((need_update)); then
    $SUDO apt-get update -qq
  fi
  scripts/windows-deps.sh
fi

# --- Fuzzing (only with FUZZ=1, which `make fuzz` sets) --------------------------------------
# Debian's clang with its libFuzzer and sanitizer runtimes, and llvm's tools (llvm-cov, llvm-profdata).
if [ "${FUZZ:-0}" = "1" ]; then
  FUZZ_PACKAGES=(clang libclang-rt-14-dev llvm)
  mapfile -t fuzz_missing < <(not_installed "${FUZZ_PACKAGES[@]}")
  if ((${#fuzz_missing[@]})); then apt_install "${fuzz_missing[@]}"; fi
fi
