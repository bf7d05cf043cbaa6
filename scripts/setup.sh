#!/usr/bin/env bash
# Installs what a fresh machine lacks for building, testing and running.
set -euo pipefail
need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
for p in cmake ninja-build g++ binutils libgtest-dev libgmock-dev libbenchmark-dev libncurses-dev \
         tmux telnet socat picocom valgrind strace clang-14 libclang-rt-14-dev clang-format-14 \
         libwslay-dev nettle-dev zlib1g-dev fonts-pc chromium libacl1-dev \
         man-db groff-base \
         debhelper dpkg-dev fakeroot lintian util-linux systemd nginx openssl; do
  have "$p" || need+=("$p")
done
# Node from any source will do (Debian's, or one that carries its own npm).
command -v node >/dev/null || need+=(nodejs)
command -v npm >/dev/null || need+=(npm)
if ((${#need[@]})); then
  echo "installing: ${need[*]}"
  SUDO=""; [ "$(id -u)" = 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${need[@]}" >/dev/null
fi
# The ws: line's page (xterm.js) and the browser test's driver (playwright-core), each
# pinned by its lockfile.
here="$(cd "$(dirname "$0")/.." && pwd)"
for dir in pc/line/web/page tests/web; do
  if ! cmp -s "$here/$dir/package-lock.json" "$here/$dir/node_modules/.installed-lock.json"; then
    (cd "$here/$dir" && npm ci --no-audit --no-fund --loglevel=error &&
     cp package-lock.json node_modules/.installed-lock.json)
  fi
done
