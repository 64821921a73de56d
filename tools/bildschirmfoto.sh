#!/usr/bin/env bash
# Bildschirmfotos des Fensters unter Xvfb: nach dem Lauf e = 29 nach doc/bildschirmfoto.png und während
# eines langen Laufs nach doc/bildschirmfoto-lauf.png (neben ZIEL, mit "-lauf" vor der Endung).
# Aufruf aus dem Projektordner (make screenshot) oder: tools/bildschirmfoto.sh [BAUORDNER] [ZIEL]
set -euo pipefail
cd "$(dirname "$0")/.."
bau="${1:-build/default}"
ziel="${2:-doc/bildschirmfoto.png}"
laufZiel="${ziel%.png}-lauf.png"
if [ -f "$bau/CMakeCache.txt" ]; then
    cmake -S . -B "$bau" >/dev/null
else
    cmake -S . -B "$bau" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$bau" --target Bildschirmfoto -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
mkdir -p "$(dirname "$ziel")"
# Ein Bildschirm mit 96 dpi wie ein üblicher Arbeitsplatz; ohne Fenstermanager hat das Fenster keinen Rahmen.
xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" "$bau/app/Bildschirmfoto" "$ziel" "$laufZiel"
