# Sourced by the Windows test scripts: a Wine prefix of our own, quiet and headless.
WIN_BUILD=${WIN_BUILD:-build/windows}
# Debian's wine64 package keeps its loader in /usr/lib/wine (the /usr/bin wrappers come with "wine").
export PATH="$PATH:/usr/lib/wine"
command -v wine64 >/dev/null || { echo "windows: wine64 is missing (make windows installs it)" >&2; exit 1; }
command -v wineserver >/dev/null || wineserver() { wineserver64 "$@"; }
export WINEPREFIX=${WINEPREFIX:-$PWD/$WIN_BUILD/wineprefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"  # no Mono/Gecko prompts, no menu entries
export HL_NO_DIALOGS=1  # error boxes go to standard error instead of blocking
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "windows: creating the Wine prefix $WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w
fi
