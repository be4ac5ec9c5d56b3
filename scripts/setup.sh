#!/usr/bin/env bash
# setup.sh - sets up a fresh Debian/Ubuntu machine for korrin and builds it.
#   scripts/setup.sh play   install what is missing, build, start the game (launcher)
#   scripts/setup.sh test   install what is missing, build, run the whole test suite headless
# Extra arguments after the mode go to CMake's configure step (e.g. -DKORRIN_SANITIZE=ON).
# BUILD_DIR (default: build) chooses the build folder.
set -euo pipefail

mode="${1:-}"
shift || true
case "$mode" in
  play|test) ;;
  *) echo "usage: scripts/setup.sh play|test [cmake options...]" >&2; exit 2 ;;
esac

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
jobs="$(nproc 2>/dev/null || echo 4)"

# Every package the build needs; installed only when missing.
packages=(libsdl2-dev libx11-dev libxext-dev libfreetype-dev libfontconfig-dev fonts-ipafont-gothic
          libfluidsynth-dev fluid-soundfont-gm libenet-dev libsodium-dev googletest libgtest-dev
          libbenchmark-dev zlib1g-dev gettext librsvg2-bin cmake make g++ pkg-config)
# The tests also check the installed desktop entry and metainfo with these.
if [ "$mode" = test ]; then packages+=(desktop-file-utils appstream); fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build" -j"$jobs"

if [ "$mode" = play ]; then
  # The launcher starts bin/korrin below its current directory and returns at once.
  cd "$build"
  exec ./launcher
fi

# Tests run headless: no X server and no audio device are needed.
export KORRIN_HEADLESS=1
ctest --test-dir "$build" --output-on-failure -j"$jobs"
