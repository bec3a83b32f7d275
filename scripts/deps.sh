# Sourced by the other scripts.

# What runs system commands (apt-get, localedef) as root: nothing when we are root already.
QUILLON_SUDO=""
if [ "$(id -u)" -ne 0 ]; then QUILLON_SUDO="sudo"; fi

# apt-get as the scripts run it, without questions. Another apt (an unattended upgrade at
# boot, say) may hold one of apt's locks: dpkg's own is waited for (DPkg::Lock::Timeout);
# those of the package lists and of the download cache, which apt-get does not wait for,
# by trying again every 10 s. Either way for 10 minutes at most; any other failure fails
# at once.
quillon_apt_get() {
  local deadline=$((SECONDS + 600)) log status
  log=$(mktemp)
  while :; do
    status=0
    DEBIAN_FRONTEND=noninteractive $QUILLON_SUDO apt-get -o DPkg::Lock::Timeout=600 -y -qq "$@" 2>"$log" || status=$?
    cat "$log" >&2
    if [ "$status" -ne 0 ] && [ "$SECONDS" -lt "$deadline" ] && grep -q '^E: Could not get lock' "$log"; then
      echo "apt is busy: trying again in 10 s" >&2
      sleep 10
      continue
    fi
    rm -f "$log"
    return "$status"
  done
}

# Installs, with apt-get and only when missing, the Debian packages named as arguments.
quillon_install() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  quillon_apt_get update
  quillon_apt_get install --no-install-recommends "${missing[@]}"
}

# Steps that undo what the run set up (a virtual X server, a window manager, a Wine
# server, a scratch folder), taken when the calling script ends however it ends, the last
# registered first. Each script registers its own here instead of setting an EXIT trap,
# which would replace the one set before it. quillon_at_exit <command> [<argument>...]
QUILLON_AT_EXIT=()
quillon_at_exit() {
  QUILLON_AT_EXIT+=("$(printf '%q ' "$@")")
  trap quillon_run_at_exit EXIT
}
quillon_run_at_exit() {
  local i
  for ((i = ${#QUILLON_AT_EXIT[@]} - 1; i >= 0; i--)); do
    eval "${QUILLON_AT_EXIT[i]}" >/dev/null 2>&1 || true
  done
}

# The version of a configured build, from CMake's cache: quillon_version <build-folder>
quillon_version() {
  sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"
}

# A small data file to open: its header in Shift-JIS, as Orrery writes it.
# quillon_sample_data <file>
quillon_sample_data() {
  printf '計測データ,2007/09/09\nCH1,CH2,SG1,SG2,荷重\n左端,右端,上面,下面,\nmm,mm,μ,μ,kN\n' |
    iconv -f UTF-8 -t CP932 >"$1"
}

# What building the application needs.
QUILLON_BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev libgl-dev fonts-ipafont-gothic qt6-translations-l10n)
# What the tests need on top.
QUILLON_TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev desktop-file-utils appstream man-db libacl1-dev)
# What building the Debian package and checking it installed need on top of the build
# (python3-debian reads the package's copyright file as Debian's format has it).
QUILLON_PACKAGE_PACKAGES=(dpkg-dev file desktop-file-utils appstream man-db python3-debian)
# What the fuzz targets need: clang with libFuzzer and the sanitizer run-times.
QUILLON_FUZZ_PACKAGES=(cmake ninja-build clang libclang-rt-dev)
# What the Windows cross-build needs (xz to unpack the Qt archive, Qt's host tools, its
# Japanese texts, NSIS for the installer), and Wine to run the tests and the installer,
# with the fonts they draw with.
QUILLON_WINDOWS_PACKAGES=(cmake ninja-build xz-utils g++-mingw-w64-x86-64-posix googletest wine64 qt6-base-dev
  qt6-base-dev-tools qt6-translations-l10n fonts-ipafont-gothic locales nsis)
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
quillon_start_xvfb() {
  local size=${1:-1280x1024} fd number
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
  quillon_at_exit kill $!
  read -r -t 10 number <&"$fd"
  export DISPLAY=":$number"
  openbox >/dev/null 2>&1 &
  quillon_at_exit kill $!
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

# Prints the id of the visible window of exactly this title; fails when there is none.
quillon_find_window() {
  local w
  for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$1" ] && { echo "$w"; return 0; }
  done
  return 1
}

# Waits for the visible window of exactly this title and prints its id; fails after the
# seconds given (default 10).
quillon_wait_for() {
  local tries=$(( ${2:-10} * 10 ))
  for _ in $(seq "$tries"); do
    quillon_find_window "$1" && return 0
    sleep 0.1
  done
  echo "No window \"$1\"" >&2
  return 1
}
