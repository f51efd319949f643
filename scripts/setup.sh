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

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js may come from elsewhere than Debian (its npm then conflicts with Debian's): ask for the commands.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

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
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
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
  win_missing=()
  for p in "${WIN_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || win_missing+=("$p")
  done
  if ((${#win_missing[@]})) || ((need_update)); then
    $SUDO apt-get update -qq
  fi
  if ((${#win_missing[@]})); then
    echo "setup: installing ${win_missing[*]}"
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${win_missing[@]}" >/dev/null
  fi
  scripts/windows-deps.sh
fi

# --- Fuzzing (only with FUZZ=1, which `make fuzz` sets) --------------------------------------
# Debian's clang with its libFuzzer and sanitizer runtimes, and llvm's tools (llvm-cov, llvm-profdata).
if [ "${FUZZ:-0}" = "1" ]; then
  FUZZ_PACKAGES=(clang libclang-rt-14-dev llvm)
  fuzz_missing=()
  for p in "${FUZZ_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || fuzz_missing+=("$p")
  done
  if ((${#fuzz_missing[@]})); then
    echo "setup: installing ${fuzz_missing[*]}"
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${fuzz_missing[@]}" >/dev/null
  fi
fi
