#!/usr/bin/env bash
# Installs what a fresh machine lacks for building, testing and running.
set -euo pipefail
need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
for p in cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev libncurses-dev \
         tmux telnet socat picocom valgrind strace clang-14 libclang-rt-14-dev man-db groff-base; do
  have "$p" || need+=("$p")
done
if ((${#need[@]})); then
  echo "installing: ${need[*]}"
  SUDO=""; [ "$(id -u)" = 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}" >/dev/null
fi
