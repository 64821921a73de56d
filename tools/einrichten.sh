#!/usr/bin/env bash
# Installiert, was zum Bauen, Starten und Testen fehlt (Debian 12). Mehrfach aufrufbar:
# sind alle Pakete da, tut es nichts und schweigt.
set -euo pipefail

pakete=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-translations-l10n libgl-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libgmp-dev libprimesieve-dev primesieve
    fonts-liberation2 xvfb xauth locales
    desktop-file-utils dpkg-dev file groff-base
    clang-14 libclang-rt-14-dev
)
if [ "${1:-}" = "--alles" ]; then
    # Nur für die Vergleichsmessungen und das Bildschirmfoto.
    pakete+=(pari-gp hyperfine coreutils imagemagick x11-apps)
fi

fehlend=()
for p in "${pakete[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        fehlend+=("$p")
    fi
done
[ ${#fehlend[@]} -eq 0 ] && exit 0

echo "Installiere: ${fehlend[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${fehlend[@]}" >/dev/null
