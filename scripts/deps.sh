# Installs the Debian packages the build needs when they are missing.  Sourced by run.sh, test.sh and
# bench.sh; uses sudo when not root and names the packages when it cannot install them.
VELA_PACKAGES=(g++ cmake make pkg-config qt6-base-dev qt6-tools-dev libpcre2-dev zlib1g-dev libpng-dev libgtest-dev
  googletest libbenchmark-dev fonts-dejavu-core xvfb xauth xdotool imagemagick libxml2-utils poppler-utils)
VELA_BENCH_PACKAGES=(libqscintilla2-qt6-dev)
# The fuzz targets (./fuzz.sh): clang with its libFuzzer runtime.
VELA_FUZZ_PACKAGES=(clang libfuzzer-14-dev)

vela_missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

vela_ensure_packages() {
  local missing
  missing=$(vela_missing_packages "$@" | tr '\n' ' ')
  [ -z "${missing// /}" ] && return 0
  echo "Installing missing packages: $missing"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then sudo="sudo"; else
      echo "error: these packages are missing and there is no sudo to install them: $missing" >&2
      echo "install them with: apt-get install $missing" >&2
      return 1
    fi
  fi
  if ! command -v apt-get >/dev/null 2>&1; then
    echo "error: apt-get is not available; install these packages by hand: $missing" >&2
    return 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq || true
  # shellcheck disable=SC2086
  if ! $sudo apt-get install -y -qq $missing; then
    echo "error: could not install: $missing" >&2
    return 1
  fi
}
