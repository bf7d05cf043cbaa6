#!/usr/bin/env bash
# Sets up and runs the program's main job on a scratch copy of the bundled sample LORD folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target quilinst quilry
scratch=$(mktemp -d)
cp -r "$root/sample/LORD" "$scratch/LORD"
export DOORPC_DRIVE_C="$scratch"
echo "Scratch LORD folder: $scratch/LORD (drive C: is $scratch)"
cd "$scratch/LORD"
echo "--- QUILINST: install (type I, then C:\\LORD and C:\\LORD\\QUIL) ---"
printf 'I\nC:\\LORD\nC:\\LORD\\QUIL\n' | DOORPC_CONSOLE=stream "$root/build/quilinst"
echo; echo "--- 3RDPARTY.DAT now ---"; cat "$scratch/LORD/3RDPARTY.DAT"
echo "--- QUILINST: uninstall ---"
printf 'U\nC:\\LORD\n\n' | DOORPC_CONSOLE=stream "$root/build/quilinst"
echo; echo "--- 3RDPARTY.DAT now ---"; cat "$scratch/LORD/3RDPARTY.DAT"
