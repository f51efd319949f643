#!/usr/bin/env bash
# Fetches Debian's sources of the libraries the Windows build needs but Debian ships no mingw
# build of, once: they are cached under build/windows-deps, so a second build fetches nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
DEPS=build/windows-deps
mkdir -p "$DEPS"

# cpp-httplib: one header, taken from the same Debian version as the Linux library.
if [ ! -f "$DEPS/httplib/httplib.cc" ]; then
  echo "windows-deps: fetching the cpp-httplib source package"
  rm -rf "$DEPS/src-httplib" && mkdir -p "$DEPS/src-httplib"
  (cd "$DEPS/src-httplib" && apt-get source -qq --download-only cpp-httplib >/dev/null \
     && dpkg-source -q -x ./*.dsc tree >/dev/null)
  hdr=$(find "$DEPS/src-httplib" -maxdepth 2 -name httplib.h | head -1)
  [ -n "$hdr" ] || { echo "windows-deps: httplib.h not found in the source package" >&2; exit 1; }
  # Split into declarations and one implementation file, as Debian builds its library: the whole
  # implementation in every file that includes the header would cost minutes per file.
  rm -rf "$DEPS/httplib" && mkdir -p "$DEPS/httplib"
  python3 "$(dirname "$hdr")/split.py" -o "$DEPS/httplib" >/dev/null
fi

# {fmt} and spdlog: their implementation files, compiled once as libraries instead of header-only in
# every file. The headers stay the installed ones, of the same Debian version.
fetch_sources() {  # package, folder, a file that marks it done
  local package=$1 folder=$2 marker=$3
  [ -f "$DEPS/$folder/$marker" ] && return 0
  echo "windows-deps: fetching the $package source package"
  rm -rf "$DEPS/src-$package" "$DEPS/$folder" && mkdir -p "$DEPS/src-$package"
  (cd "$DEPS/src-$package" && apt-get source -qq --download-only "$package" >/dev/null \
     && dpkg-source -q -x ./*.dsc tree >/dev/null)
  mkdir -p "$DEPS/$folder"
  cp "$DEPS/src-$package/tree/src/"*.c* "$DEPS/$folder/"
  [ -f "$DEPS/$folder/$marker" ] || { echo "windows-deps: $marker not found in $package" >&2; exit 1; }
}
fetch_sources fmtlib fmt format.cc
fetch_sources spdlog spdlog spdlog.cpp

# libzip (the data backup's ZIP archives): no mingw build in Debian, so its source package is built
# here as a static library with the project's cross toolchain, against mingw's zlib, deflate only.
if [ ! -f "$DEPS/libzip/lib/libzip.a" ]; then
  echo "windows-deps: fetching and building the libzip source package"
  rm -rf "$DEPS/src-libzip" "$DEPS/libzip" && mkdir -p "$DEPS/src-libzip"
  (cd "$DEPS/src-libzip" && apt-get source -qq --download-only libzip >/dev/null \
     && dpkg-source -q -x ./*.dsc tree >/dev/null)
  cmake -S "$DEPS/src-libzip/tree" -B "$DEPS/src-libzip/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PWD/$DEPS/libzip" -DBUILD_SHARED_LIBS=OFF \
    -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF \
    -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF -Wno-dev --no-warn-unused-cli >/dev/null
  cmake --build "$DEPS/src-libzip/build" -j1 >/dev/null
  cmake --install "$DEPS/src-libzip/build" >/dev/null
  [ -f "$DEPS/libzip/lib/libzip.a" ] || { echo "windows-deps: libzip.a was not built" >&2; exit 1; }
fi
