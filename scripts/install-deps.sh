#!/usr/bin/env bash
# Installs, with apt-get, whatever the build needs that is missing.
#   install-deps.sh            native build and tests
#   install-deps.sh windows    also the 32-bit Windows cross build and Wine
#   install-deps.sh bench      also the benchmark-only dependencies
#   install-deps.sh fuzz       also clang, its sanitizer and libFuzzer runtimes and OpenMP
set -euo pipefail

packages=(cmake g++ make libgtest-dev googletest libbenchmark-dev libstb-dev)
for extra in "$@"; do
  case "$extra" in
    windows) packages+=(g++-mingw-w64-i686-posix wine wine32:i386) ;;
    bench) packages+=(libopencv-dev) ;;
    fuzz) packages+=(clang libclang-rt-dev libomp-dev) ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
for p in "${missing[@]}"; do
  if [[ "$p" == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
done
echo "installing: ${missing[*]}"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${missing[@]}"
