#!/usr/bin/env bash
# The visits the build's profile of the programs comes from (cmake/pgo.cmake runs this):
#
#   scripts/pgo-train.sh QUILRY PROFILE_DIR STAMP
#
# QUILRY is a build with counters (-fprofile-generate=PROFILE_DIR). Each visit plays on a
# scratch copy of sample/LORD: a caller on COM1 through the INTERNAL driver and through the
# FOSSIL, a local call, and a call where the sysop types into the chat. STAMP gets the
# program's checksum; where it already holds it, the profile stands and nothing runs, so
# the build proper is compiled again only when the program changed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=$1 profile=$2 stamp=$3
sum=$(sha256sum "$program" | cut -d' ' -f1)
if [[ -f $stamp && $(cat "$stamp") == "$sum" ]]; then exit 0; fi

rm -rf "$profile"
mkdir -p "$profile"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# visit NAME PORT DRIVER [SETTING...]: the caller's keys come on standard input with pauses,
# as a caller types them, and the program's clock runs at its own pace, as on a call.
visit() {
  local name=$1 port=$2 driver=$3
  shift 3
  local drive=$scratch/$name
  mkdir -p "$drive"
  cp -r "$root/sample/LORD" "$drive/LORD"
  printf '%s\r\n' 0 3 "RIP NO" "FAIRY NO" 30 1 Sir Quill "$port" 38400 0 "$driver" 0 \
    "CLEAN MODE OFF" >"$drive/LORD/INFO.1"
  local line=DOORPC_COM1=stdio
  [[ $port == 0 ]] && line=DOORPC_CONSOLE=stream
  (for key in y a Y ' ' ' '; do sleep 0.4; printf '%s' "$key"; done; sleep 1) |
    (cd "$drive/LORD" && env -i PATH="$PATH" DOORPC_DRIVE_C="$drive" "$line" \
      "$@" timeout 60 "$program" 1 'C:\LORD' >"$scratch/$name.out" 2>&1) || true
}

words=$(printf 'quill %.0s' {1..120})
printf '\eOQ%sdone.\e' "$words" >"$scratch/chat.keys"
visit internal 1 INTERNAL &
visit fossil 1 FOSSIL &
visit local 0 INTERNAL &
visit chat 1 INTERNAL DOORPC_KEYS="$scratch/chat.keys" &
wait

if ! compgen -G "$profile/*.gcda" >/dev/null; then
  echo "pgo-train.sh: the visits left no profile in $profile" >&2
  exit 1
fi
echo "$sum" >"$stamp"
