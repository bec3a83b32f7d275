# Sourced by the Windows scripts (after deps.sh): a Wine prefix of the project's own.

# Wine's programs, as Debian's wine64 installs them.
QUILLON_WINE=/usr/lib/wine/wine64
QUILLON_WINESERVER=/usr/lib/wine/wineserver

# quillon_wine_prefix <build-folder>: makes (or brings up to date) the Wine prefix in
# <build-folder>/wineprefix and exports what runs programs in it: a Japanese user (user
# locale 0411, ANSI code page 932, which Wine takes from the Japanese Unix locale), no
# Mono or Gecko install, nothing written into the Linux home folder (Wine's menu builder
# off, the user's folders and caches in the build folder), the design's fonts mapped to
# the IPA fonts, and the font folder of Qt's offscreen platform. Its Wine server is ended
# when the calling script ends.
quillon_wine_prefix() {
  local build=$1 fonts=/usr/share/fonts/opentype/ipafont-gothic
  quillon_test_locales
  # In the build folder: CI may have no usable HOME. Wine stores Windows file names in
  # the locale's character set: UTF-8, so that names outside ASCII can be made.
  export WINEPREFIX="$(cd "$build" && pwd)/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  # What Wine and the libraries under it keep per user (Mesa's shader cache, the window
  # manager's log, the desktop's folders) goes to the build folder too, not the home folder.
  export XDG_CACHE_HOME="$WINEPREFIX-xdg/cache" XDG_CONFIG_HOME="$WINEPREFIX-xdg/config" \
    XDG_DATA_HOME="$WINEPREFIX-xdg/data"
  mkdir -p "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
  export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
  quillon_at_exit "$QUILLON_WINESERVER" -k
  "$QUILLON_WINE" wineboot --init
  # Wine links the user's Desktop, Documents, Downloads and the like to the Linux home
  # folder: they are made folders of the prefix, so that nothing a program or an installer
  # writes there leaves the build folder.
  local link
  for link in "$WINEPREFIX"/drive_c/users/*/*; do
    if [ -L "$link" ]; then rm "$link" && mkdir "$link"; fi
  done

  # Wine passes no QT_* variable from Linux to a program: the offscreen platform's font
  # folder is set in the user's environment in the registry. The Windows platform finds
  # the fonts in the prefix's Fonts folder, where the design's names lead to them.
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  ln -sf "$fonts"/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
  local reg="$WINEPREFIX/quillon.reg"
  # regedit reads the Japanese names from a file in UTF-16 with a byte-order mark.
  printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
    '[HKEY_CURRENT_USER\Environment]' "\"QT_QPA_FONTDIR\"=\"Z:${fonts}\"" '' \
    '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]' \
    '"MS PGothic"="IPAPGothic"' '"MS Gothic"="IPAGothic"' '"MS UI Gothic"="IPAPGothic"' \
    '"ＭＳ Ｐゴシック"="IPAPGothic"' '"ＭＳ ゴシック"="IPAGothic"' |
    iconv -f UTF-8 -t UTF-16 >"$reg"
  "$QUILLON_WINE" regedit /S "$reg"

  local acp
  acp=$("$QUILLON_WINE" reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v ACP | tr -d '\r' |
    awk '$1 == "ACP" { print $3 }')
  if [ "$acp" != 932 ]; then
    echo "The Wine prefix's ANSI code page is ${acp:-unknown}, not 932" >&2
    return 1
  fi
}

# What the Windows scripts that run programs with a window share: the Wine prefix of the
# build folder and a virtual X server (of the size given, see quillon_start_xvfb) for
# Windows' own platform plug-in. quillon_windows_session <build-folder> [<screen-size>]
quillon_windows_session() {
  quillon_install "${QUILLON_XVFB_PACKAGES[@]}"
  quillon_wine_prefix "$1"
  quillon_start_xvfb "${2:-}"
}

# The registry as Wine stores it: the software keys of the user and the machine, without
# Wine's and Windows' own (Wine renews fonts, devices and times there as it starts and as a
# new prefix settles) and without the time Wine keeps of each key. Waits for the Wine server
# to write it out first.
quillon_wine_registry() {
  "$QUILLON_WINESERVER" -w
  awk '/^\[/ { keep = /^\[Software\\\\/ && !/^\[Software\\\\(Wine|Microsoft)\\\\/ } keep' \
    "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg" | sed -e '/^#time=/d' -e 's/^\(\[.*\]\) [0-9]*$/\1/'
}
