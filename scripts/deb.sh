#!/usr/bin/env bash
# Builds the Debian package (dpkg-buildpackage -us -uc -b) from a copy of this tree, so the
# tree itself stays as it is, and leaves the .deb and its .changes in OUTDIR (default
# build-deb/). The page's xterm.js comes from its lockfile first (scripts/setup.sh runs
# npm ci); the package build fetches nothing. Without tests (nocheck): scripts/test.sh
# runs them.
#   scripts/deb.sh [OUTDIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mkdir -p "${1:-$root/build-deb}" && cd "${1:-$root/build-deb}" && pwd)"
[ -n "${QUILRY_NO_SETUP:-}" ] || "$root/scripts/setup.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/quilry"
# The tree's files (tracked, and new ones not ignored), and the page's npm packages.
if git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
  git -C "$root" ls-files -z --cached --others --exclude-standard |
    (cd "$root" && xargs -0 tar --no-recursion -cf - 2>/dev/null) | tar -xf - -C "$work/quilry"
else
  tar -C "$root" --exclude='./build*' --exclude='./obj-*' -cf - . | tar -xf - -C "$work/quilry"
fi
tar -C "$root" -cf - pc/line/web/page/node_modules | tar -xf - -C "$work/quilry"
(cd "$work/quilry" &&
 DEB_BUILD_OPTIONS="nocheck parallel=${QUILRY_JOBS:-$(nproc)} ${DEB_BUILD_OPTIONS:-}" \
   dpkg-buildpackage -us -uc -b)
cp "$work"/*.deb "$work"/*.changes "$work"/*.buildinfo "$out"/
ls "$out"/*.deb
