#!/usr/bin/env bash
# Installiert, was zum Bauen, Starten und Testen fehlt (Debian 12). Mehrfach aufrufbar:
# sind alle Pakete da, tut es nichts und schweigt.
set -euo pipefail

pakete=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-translations-l10n libgl-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libgmp-dev libprimesieve-dev primesieve libflint-dev libecm-dev libmpfr-dev libmpc-dev pari-gp
    fonts-liberation2 xvfb xauth locales
    desktop-file-utils dpkg-dev file groff-base
    clang-14 libclang-rt-14-dev
)
if [ "${1:-}" = "--alles" ]; then
    # Nur für die Vergleichsmessungen und das Bildschirmfoto.
    pakete+=(hyperfine coreutils imagemagick x11-apps)
fi

fehlend=()
for p in "${pakete[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        fehlend+=("$p")
    fi
done
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

if [ ${#fehlend[@]} -gt 0 ]; then
    echo "Installiere: ${fehlend[*]}"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${fehlend[@]}" >/dev/null
fi

# Das deutsche Gebietsschema, gegen das die Tests Auflistung und Rechenzeit prüfen.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    echo "Erzeuge das Gebietsschema de_DE.UTF-8"
    if ! grep -qx 'de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
        echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
    fi
    $sudo locale-gen >/dev/null
fi
