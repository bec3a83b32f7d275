# Sourced by the Windows scripts: a Wine prefix of the project's own.

# quillon_wine_prefix <build-folder>: makes (or brings up to date) the Wine prefix in
# <build-folder>/wineprefix and exports what runs programs in it: a Japanese user (user
# locale 0411, ANSI code page 932, which Wine takes from the Japanese Unix locale), no
# Mono or Gecko install, the design's fonts mapped to the IPA fonts, and the font folder
# of Qt's offscreen platform. Its Wine server is ended when the calling script ends.
quillon_wine_prefix() {
  local build=$1 fonts=/usr/share/fonts/opentype/ipafont-gothic
  quillon_test_locales
  # In the build folder: CI may have no usable HOME. Wine stores Windows file names in
  # the locale's character set: UTF-8, so that names outside ASCII can be made.
  export WINEPREFIX="$(cd "$build" && pwd)/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
  QUILLON_WINE=/usr/lib/wine/wine64
  trap '/usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
  "$QUILLON_WINE" wineboot --init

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
