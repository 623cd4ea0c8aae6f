#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A scratch Wine prefix for consumer tests, headless and quiet. Source it,
# then:
#   wine_prefix_start DIR   makes a new 64-bit prefix in DIR and starts Wine
#                           once (wineboot), leaving the wine server running
#                           so that later programs start at once
#   wine_run PROGRAM ARGS   runs a Windows program in that prefix
#   wine_path PATH          the Windows spelling (Z:\...) of an absolute path
#   wine_prefix_stop        ends the prefix's wine server
# No display is needed: user32 and gdi32 draw into memory bitmaps without
# one, and with DISPLAY unset Wine opens no window.

wine_prefix_start() {
  export WINEPREFIX=$1
  export WINEARCH=win64
  export WINEDEBUG=-all
  # No Mono or Gecko installer dialogs; the tests need neither.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY WAYLAND_DISPLAY
  WINE=$(command -v wine64 || command -v wine)
  WINESERVER=$(command -v wineserver64 || command -v wineserver ||
    echo /usr/lib/wine/wineserver)
  mkdir -p "$WINEPREFIX"
  # Keeps the server alive between programs, for the life of the stage.
  "$WINESERVER" -p
  "$WINE" wineboot -i >/dev/null 2>&1
}

wine_run() {
  "$WINE" "$@"
}

wine_path() {
  local path=$1
  printf 'Z:%s' "${path//\//\\}"
}

wine_prefix_stop() {
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    "$WINESERVER" -k 2>/dev/null || true
    "$WINESERVER" -w 2>/dev/null || true
  fi
}
