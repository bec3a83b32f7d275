# Sourced by the other scripts.

# What runs system commands (apt-get, localedef) as root: nothing when we are root already.
QUILLON_SUDO=""
if [ "$(id -u)" -ne 0 ]; then QUILLON_SUDO="sudo"; fi

# Installs, with apt-get and only when missing, the Debian packages named as arguments.
quillon_install() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  $QUILLON_SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $QUILLON_SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What building the application needs.
QUILLON_BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev libgl-dev fonts-ipafont-gothic qt6-translations-l10n)
# What the tests need on top.
QUILLON_TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev desktop-file-utils appstream man-db libacl1-dev)
# What building the Debian package and checking it installed need on top of the build.
QUILLON_PACKAGE_PACKAGES=(dpkg-dev file desktop-file-utils appstream man-db)
# What the fuzz targets need: clang with libFuzzer and the sanitizer run-times.
QUILLON_FUZZ_PACKAGES=(cmake ninja-build clang libclang-rt-dev)
# What the Windows cross-build needs (Qt's host tools, its Japanese texts, NSIS for the
# installer), and Wine to run the tests and the installer, with the fonts they draw with.
QUILLON_WINDOWS_PACKAGES=(cmake ninja-build g++-mingw-w64-x86-64-posix googletest wine64 qt6-base-dev qt6-base-dev-tools
  qt6-translations-l10n fonts-ipafont-gothic locales nsis)
# What the window tests on a real X server need: a virtual X server, a small window manager,
# X property and input tools, and an image tool that writes the screenshots.
QUILLON_XVFB_PACKAGES=(xvfb openbox x11-utils xdotool imagemagick)

# The release build, without tests and benchmarks, that ./scripts/run starts and
# ./scripts/check-deb packages: configures it in $QUILLON_RELEASE_BUILD.
QUILLON_RELEASE_BUILD=build-release
quillon_configure_release() {
  cmake -S . -B "$QUILLON_RELEASE_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLON_BUILD_TESTS=OFF \
    -DQUILLON_BUILD_BENCH=OFF
}

# The window tests also run in the Japanese locale that the program's users work in, and
# the font tests in en_US.UTF-8: generates each of them the machine does not have yet.
quillon_test_locales() {
  for name in ja_JP en_US; do
    locale -a 2>/dev/null | grep -qix "${name}\.utf-\?8" && continue
    quillon_install locales
    echo "Generating the locale ${name}.UTF-8"
    $QUILLON_SUDO localedef -i "$name" -c -f UTF-8 -A /usr/share/locale/locale.alias "${name}.UTF-8"
  done
}

# Starts a virtual X server on a free display, with a screen of the size given (default
# 1280x1024) and the openbox window manager, exports DISPLAY and stops both when the calling
# script ends. Called again, it starts another, and stops all of them at the end.
QUILLON_XVFB_PIDS=()
quillon_start_xvfb() {
  local size=${1:-1280x1024} fd number
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
  QUILLON_XVFB_PIDS+=($!)
  read -r -t 10 number <&"$fd"
  export DISPLAY=":$number"
  openbox >/dev/null 2>&1 &
  QUILLON_XVFB_PIDS+=($!)
  trap 'kill "${QUILLON_XVFB_PIDS[@]}" 2>/dev/null || true' EXIT
  for _ in $(seq 50); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window; then
      # openbox announces itself before it has finished starting: a window mapped in the
      # next tenth of a second or so can stay unmapped for 10 s or more. Give it a second.
      sleep 1
      return 0
    fi
    sleep 0.1
  done
}
