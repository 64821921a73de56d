#!/usr/bin/env bash
# Erzeugt die Bilder des Fenstersymbols aus app/icons/primzahltest.svg neu (ImageMagick, aus
# `tools/einrichten.sh --alles`). Das Fenster bettet die Bilder ein; so braucht es kein SVG-Modul von Qt.
set -euo pipefail
cd "$(dirname "$0")/../app/icons"
for groesse in 16 32 48 128 256; do
    convert -background none -density $((96 * groesse / 48)) primzahltest.svg -resize "${groesse}x${groesse}" \
        "PNG32:primzahltest-${groesse}.png"
done
