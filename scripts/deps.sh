# Installs, with apt-get and only when missing, the Debian packages named as arguments.
# Sourced by the other scripts.
quillon_install() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What building the application needs.
QUILLON_BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev libgl-dev fonts-ipafont-gothic)
# What the tests need on top.
QUILLON_TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev desktop-file-utils)
# What the fuzz targets need: clang with libFuzzer and the sanitizer run-times.
QUILLON_FUZZ_PACKAGES=(cmake ninja-build clang libclang-rt-dev)
