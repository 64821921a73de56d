#!/usr/bin/env bash
# Die Prüfung der Stockwerke an einem kleinen Baum: sauber muss sie schweigen, mit je einem Verstoß
# je Regel muss sie scheitern und jede Datei nennen.
#   SchichtenProbe.sh PRUEFUNG ARBEITSORDNER
set -euo pipefail
pruefung="$1"
baum="$2/baum"
rm -rf "$baum"

Datei() { mkdir -p "$baum/$(dirname "$1")"; printf '%s\n' "${@:2}" > "$baum/$1"; }
Zeilen() { mkdir -p "$baum/$(dirname "$1")"; seq "$2" > "$baum/$1"; }

# Der saubere Baum: jede erlaubte Richtung einmal, eine Datei mit genau 700 Zeilen.
Datei platform/Plattform.h '#pragma once' '#include <string>'
Datei platform/PlattformQt.h '#include "platform/Plattform.h"' '#include <QString>'
Datei longnum/LangZahlRechnen.h '#include "platform/Plattform.h"'
Datei run/Steuerung.h '#pragma once'
Datei run/Verfahren.h '#include "longnum/LangZahlRechnen.h"' '#include "run/Steuerung.h"'
Datei run/Register.h '#include "run/Verfahren.h"'
Datei run/PrimzahlLauf.h '#include "run/Verfahren.h"'
Datei run/Register.cpp '#include "run/Register.h"' '#include "run/Schnell.h"'
Datei run/Schnell.h '#include "run/Verfahren.h"'
Datei run/Schnell.cpp '#include "run/schnell/zerlegen/Rho.h"' '#include "run/detail/Hilfe.h"'
Datei run/detail/Hilfe.h '#include "run/Verfahren.h"'
Datei run/schnell/kern/Zahlen.h '#include <cstdint>'
Datei run/schnell/zerlegen/Rho.h '#include "run/schnell/kern/Zahlen.h"' '  #  include "run/Verfahren.h"'
Datei app/Fenster.h '#include "run/PrimzahlLauf.h"' '#include "platform/PlattformQt.h"' '#include <QWidget>'
Datei cli/main.cpp '#include "run/Register.h"' '#include "run/Steuerung.h"' '#include "platform/Plattform.h"'
Zeilen run/Genau700.cpp 700
Datei tests/run/Hilfe.h '#include "run/schnell/kern/Zahlen.h"'

if ! aus=$(bash "$pruefung" "$baum" 2>&1) || [ -n "$aus" ]; then
    echo "Der saubere Baum gilt als Verstoß:"; echo "$aus"; exit 1
fi

# Je Regel ein Verstoß, jeder in einer eigenen Datei.
verstoesse=(
    app/Innen.cpp:'#include "run/schnell/zerlegen/Rho.h"'
    cli/Fenster.cpp:'#include "app/Fenster.h"'
    cli/Qt.cpp:'#include <QString>'
    longnum/Lauf.cpp:'#include "run/Verfahren.h"'
    longnum/Qt.cpp:'#include "platform/PlattformQt.h"'
    platform/Oben.cpp:'#include "longnum/LangZahlRechnen.h"'
    platform/Plattform.cpp:'#include "platform/PlattformQt.h"'
    run/Basis.cpp:'#include "run/schnell/kern/Zahlen.h"'
    run/detail/Oben.h:'#include "run/Register.h"'
    run/Fenster.cpp:'#include "app/Fenster.h"'
    run/schnell/zerlegen/Ecm.cpp:'#include "run/PrimzahlLauf.h"'
    run/schnell/kern/Montgomery.h:'#include "run/schnell/zerlegen/Rho.h"'
    run/Relativ.cpp:'#include "Verfahren.h"'
    run/Fehlt.cpp:'#include "run/Gibtsnicht.h"'
    cli/Test.cpp:'#include "tests/run/Hilfe.h"'
)
for v in "${verstoesse[@]}"; do Datei "${v%%:*}" "${v#*:}"; done
Zeilen run/schnell/Lang.cpp 701

if aus=$(bash "$pruefung" "$baum" 2>&1); then
    echo "Die Verstöße bleiben unbemerkt:"; echo "$aus"; exit 1
fi
fehlt=0
for d in "${verstoesse[@]%%:*}" run/schnell/Lang.cpp; do
    if ! grep -q "^$d:" <<< "$aus"; then echo "Nicht gemeldet: $d"; fehlt=1; fi
done
# Nur die Verstöße, nicht mehr: eine Zeile je Datei.
if [ "$(wc -l <<< "$aus")" -ne $((${#verstoesse[@]} + 1)) ]; then
    echo "Mehr gemeldet als gesät:"; echo "$aus"; fehlt=1
fi
exit "$fehlt"
