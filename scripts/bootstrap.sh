#!/usr/bin/env bash
# Installs the Debian packages the build needs (when missing) and builds Zemfo
# into build/. Sourced by ./zemfo and ./zemfo-test.
set -euo pipefail

ZEMFO_SRC="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ZEMFO_BUILD="${ZEMFO_BUILD:-$ZEMFO_SRC/build}"

packages=(g++ cmake make pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libsqlite3-dev zlib1g-dev trash-cli liblnk-utils ripgrep
          rsync jdupes rmlint time)
# The Qt backend of the window toolkit.
packages+=(qt6-base-dev libglib2.0-dev libxcb1-dev)
# Its windows on a Wayland desktop without X.
packages+=(qt6-wayland)
# Qt's own dialog buttons in Russian.
packages+=(qt6-translations-l10n)
# An X server for the tests of the clipboard on a desktop.
packages+=(xvfb)
# The format and tidy checks of CI (scripts/lint).
packages+=(clang-format clang-tidy)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "zemfo: installing ${missing[*]}" >&2
  if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq >&2
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >&2
fi

jobs="$(nproc 2>/dev/null || echo 4)"
if [ ! -f "$ZEMFO_BUILD/CMakeCache.txt" ]; then
  # ZEMFO_CMAKE_ARGS: options of another build folder (the sanitizer build of .ci/run).
  cmake -S "$ZEMFO_SRC" -B "$ZEMFO_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ZEMFO_CMAKE_ARGS:-} >&2
fi
cmake --build "$ZEMFO_BUILD" -j "$jobs" >&2
