#!/usr/bin/env bash
# Installiert ein gebautes Paket mit dpkg, prüft das installierte primzahltest und das Fenster und
# entfernt das Paket wieder, auch wenn eine Prüfung scheitert.
# Aufruf: bash tools/paketprobe.sh build/paket/primzahltest_*.deb
set -euo pipefail

if [ $# -ne 1 ] || [ ! -f "$1" ]; then
    echo "Aufruf: bash tools/paketprobe.sh PAKET.deb" >&2
    exit 2
fi
paket="$1"
name=$(dpkg-deb -f "$paket" Package)
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

entferne() {
    if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed"; then
        $sudo dpkg -r "$name" >/dev/null
    fi
}
trap entferne EXIT

# Fehlt eine Abhängigkeit, lässt dpkg das Paket halb eingerichtet; apt-get -f holt sie nach.
if ! $sudo dpkg -i "$paket"; then
    $sudo apt-get update -qq
    $sudo apt-get install -f -y -qq --no-install-recommends
fi
dpkg-query -W -f='${Status}' "$name" | grep -q "install ok installed" || {
    echo "Das Paket $name ist nicht installiert." >&2
    exit 1
}

erwartet=$'      8191\n\nWurzel=\n        90\nPrimzahl!'
status=0
ausgabe=$(/usr/bin/primzahltest -e 13) || status=$?
if [ "$status" -ne 0 ]; then
    echo "/usr/bin/primzahltest -e 13 endet mit $status." >&2
    exit 1
fi
kopf=$(printf '%s\n' "$ausgabe" | head -n 5)
rest=$(printf '%s\n' "$ausgabe" | tail -n +6)
if [ "$kopf" != "$erwartet" ] || ! [[ "$rest" =~ ^Rechenzeit=[0-9]+\.[0-9]{2}\ Sek\.$ ]]; then
    printf '/usr/bin/primzahltest -e 13 schreibt:\n%s\n' "$ausgabe" >&2
    exit 1
fi

# Die Tabelle bekannter Zerlegungen liegt unter /usr/share/primzahltest/ und wird gefunden: 2^523 − 1
# (69 und 90 Ziffern) beantwortet sonst niemand binnen Minuten.
status=0
teiler=$(timeout 60 /usr/bin/primzahltest --teiler -e 523 2>/tmp/paketprobe-hinweis.txt) || status=$?
if [ "$status" -ne 1 ] || [ "${teiler%% *}" != 160188778313202118610543685368878688932828701136501444932217468039063 ] ||
    ! grep -q "aus der Tabelle bekannter Zerlegungen" /tmp/paketprobe-hinweis.txt; then
    printf '/usr/bin/primzahltest --teiler -e 523 endet mit %s und schreibt:\n%s\n' "$status" "$teiler" >&2
    cat /tmp/paketprobe-hinweis.txt >&2
    exit 1
fi
rm -f /tmp/paketprobe-hinweis.txt

# Mit dem Fenster: der Menüeintrag und das Symbol sind da, und das Programm, das der Eintrag startet,
# läuft (ohne Bildschirm auf der offscreen-Plattform), bis timeout es beendet.
if dpkg -L "$name" | grep -qx /usr/share/applications/primzahltest.desktop; then
    desktop-file-validate /usr/share/applications/primzahltest.desktop
    programm=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' /usr/share/applications/primzahltest.desktop)
    symbol=$(sed -n 's/^Icon=//p' /usr/share/applications/primzahltest.desktop)
    test -f "/usr/share/icons/hicolor/scalable/apps/$symbol.svg"
    status=0
    QT_QPA_PLATFORM=offscreen timeout 3 "$(command -v "$programm")" || status=$?
    if [ "$status" -ne 124 ]; then
        echo "$programm endet von selbst mit $status." >&2
        exit 1
    fi
fi

entferne
trap - EXIT
if [ -e /usr/bin/primzahltest ]; then
    echo "/usr/bin/primzahltest ist nach dpkg -r noch da." >&2
    exit 1
fi
echo "Paket $name: installiert, geprüft und entfernt."
