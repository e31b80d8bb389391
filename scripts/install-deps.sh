#!/usr/bin/env bash
# Installs, with apt-get, whatever the build needs that is missing.
#   install-deps.sh            native build and tests
#   install-deps.sh windows    also the 32-bit Windows cross build and Wine
#   install-deps.sh bench      also the benchmark-only dependencies
#   install-deps.sh fuzz       also clang, its sanitizer and libFuzzer runtimes and OpenMP
set -euo pipefail

packages=(cmake g++ make libgtest-dev googletest libbenchmark-dev libstb-dev)
# the morvend tool's command line, morvend serve, and its test in a headless browser
packages+=(libcli11-dev libpng-dev libturbojpeg0-dev pkg-config libcpp-httplib-dev nlohmann-json3-dev chromium)
# node may come from elsewhere (Debian's npm then conflicts with it)
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)
for extra in "$@"; do
  case "$extra" in
    windows) packages+=(g++-mingw-w64-i686-posix wine wine32:i386) ;;
    bench) packages+=(libopencv-dev opencv-doc python3-skimage) ;;
    fuzz) packages+=(clang libclang-rt-dev libomp-dev) ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
if [ ${#missing[@]} -gt 0 ]; then
  for p in "${missing[@]}"; do
    if [[ "$p" == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
      $SUDO dpkg --add-architecture i386
    fi
  done
  echo "installing: ${missing[*]}"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${missing[@]}"
fi

# The browser test's npm packages, exactly as the lock file names them.
browser="$(dirname "$0")/../tests/browser"
if [ -f "$browser/package-lock.json" ] &&
   ! cmp -s "$browser/package-lock.json" "$browser/node_modules/.morvend-installed-lock"; then
  (cd "$browser" && npm ci --no-audit --no-fund --loglevel=error &&
   cp package-lock.json node_modules/.morvend-installed-lock) ||
    echo "install-deps: npm ci failed in tests/browser; the page's browser test will fail" >&2
fi
