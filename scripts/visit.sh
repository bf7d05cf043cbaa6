#!/usr/bin/env bash
# A visit to the Quillery on a scratch copy of the bundled sample LORD folder.
#
#   scripts/visit.sh             build, then play the visit on this terminal as the sysop
#                                (a local call: the drop file names no port)
#   printf 'yaY ' | scripts/visit.sh
#                                the same without a terminal: the keys come from standard
#                                input and the console is streamed as text
#   scripts/visit.sh --telnet [PORT]
#                                a caller on COM1: QUILRY waits on 127.0.0.1:PORT (default
#                                2323) with the telnet protocol; in a second terminal run
#                                    telnet 127.0.0.1 2323
#                                and play the visit there while this terminal shows the
#                                sysop's console (F1 help, F2 chat, F7/F8 time, F10 kick off)
#                                In a UTF-8 locale the line also has the utf8 option, for a
#                                telnet in a terminal like this one (LC_ALL=C: CP437 as it is)
#
# Afterwards it prints the player's gold and children before and after. The scratch folder
# is kept and named, so PLAYER.DAT and INFO.1 can be looked at.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

telnet=false
port=2323
case "${1:-}" in
  --telnet) telnet=true; port=${2:-2323} ;;
  "") ;;
  -h|--help) sed -n '2,19p' "$0"; exit 0 ;;
  *) echo "usage: $0 [--telnet [PORT]]" >&2; exit 2 ;;
esac

"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target quilinst quilry >/dev/null

scratch=$(mktemp -d)
cp -r "$root/sample/LORD" "$scratch/LORD"
lord="$scratch/LORD"
export DOORPC_DRIVE_C="$scratch"
echo "Scratch LORD folder: $lord (drive C: is $scratch)"

# Install the module into LORD's list the way a sysop does, with QUILINST.
printf 'I\nC:\\LORD\nC:\\LORD\\QUIL\n' | DOORPC_CONSOLE=stream "$root/build/quilinst" >/dev/null
echo "3RDPARTY.DAT entry:"; tail -n 2 "$lord/3RDPARTY.DAT" | tr -d '\r' | sed 's/^/    /'

if $telnet; then
  # LORD's drop file for a caller on COM1 through the FOSSIL.
  printf '%s\r\n' 0 3 "RIP NO" "FAIRY NO" 30 1 Sir Quill 1 38400 0 FOSSIL 0 "CLEAN MODE OFF" \
    > "$lord/INFO.1"
  export DOORPC_COM1="listen:127.0.0.1:$port,telnet"
  # The caller's telnet is taken to run in a terminal like this one: a UTF-8 terminal shows
  # CP437 only through the utf8 option, and its Backspace sends DEL.
  if [ "$(locale charmap 2>/dev/null)" = UTF-8 ]; then
    DOORPC_COM1="$DOORPC_COM1,utf8"
    echo "The locale is UTF-8, so the line speaks UTF-8 to the caller (utf8); for a CP437"
    echo "terminal (SyncTERM and the like) run LC_ALL=C $0 --telnet"
  fi
  echo "DOORPC_COM1=$DOORPC_COM1"
  echo "Waiting for the caller: telnet 127.0.0.1 $port"
fi

# The player's record: gold (32-bit) at byte 109 and children (16-bit) at byte 210.
record=$(head -n 1 "$lord/INFO.1" | tr -dc '0-9'); record=${record:-0}
field() { od -An -t "d$2" -j $((record * 236 + $1)) -N "$2" "$lord/PLAYER.DAT" | tr -d ' '; }
gold_before=$(field 109 4); kids_before=$(field 210 2)

if [ -t 0 ] && [ -t 1 ]; then
  export DOORPC_CONSOLE=tty
else
  export DOORPC_CONSOLE=stream
fi
cd "$lord"
set +e
"$root/build/quilry" 1 'C:\LORD'
code=$?
set -e

echo
echo "QUILRY ended with exit code $code."
echo "Player record $record: gold $gold_before -> $(field 109 4), children $kids_before -> $(field 210 2)"
echo "Drop file written back (minutes left on line 5):"
echo "    $(tr -d '\r' < "$lord/INFO.1" | paste -sd '|' - | sed 's/|/ | /g')"
