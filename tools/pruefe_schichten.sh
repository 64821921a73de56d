#!/usr/bin/env bash
# Prüft, dass die Stockwerke nach unten zeigen und die Dateien in run/ kurz bleiben:
#
#   app/, cli/     → von run/ nur die Schnittstelle (PrimzahlLauf.h, Register.h, Verfahren.h,
#                    Steuerung.h, Kerne.h, GmpSpeicher.h, Zertifikat.h); cli/ nichts von app/ und kein Qt
#   run/           → nichts von app/, cli/, dem Qt-Teil von platform/, kein Qt
#     Basis        → (run/*, run/detail/* außer Schnell.*, Register.*, PrimzahlLauf.*, Zertifikat.*) nichts von
#                    run/schnell/, Schnell.h, Register.h, PrimzahlLauf.h
#     Schnell      → (run/Schnell.*, run/schnell/**) nichts von Register.h, PrimzahlLauf.h; das
#                    Hilfsprogramm der Kindprozesse (run/kind/) steht wie Schnell über der Basis
#     schnell/kern → von run/schnell/ nur kern/
#   longnum/       → nichts von run/, app/, cli/, dem Qt-Teil von platform/, kein Qt
#   platform/      → nichts von longnum/, run/, app/, cli/; Plattform.* ohne Qt
#   alle           → nichts aus tests/, bench/, fuzz/, tools/
#
# Jede eigene Kopfdatei wird vom Wurzelordner aus eingebunden ("run/Verfahren.h"), sonst sähe die
# Prüfung sie nicht. Keine Datei in run/ hat mehr als 700 Zeilen.
#
#   tools/pruefe_schichten.sh [WURZEL]     (voreingestellt: der Ordner über tools/)
#
# Nennt jeden Verstoß mit Datei und Zeile und endet dann mit 1.
set -euo pipefail

wurzel="${1:-$(dirname "$0")/..}"
cd "$wurzel"

hoechstzeilen=700
# Dateien, die noch länger sein dürfen, bis sie geteilt sind. Wer eine teilt, streicht sie hier; ein
# Eintrag, der nicht mehr nötig ist, scheitert ebenfalls, damit die Liste nicht veraltet.
erlaubtLang=()

fehler=0
Melde() {
    echo "$1" >&2
    fehler=1
}

# Alle Einbindungen der Dateien unter den Ordnern $@ als "datei:zeile:ziel" (ziel ohne Anführungszeichen,
# spitze Klammern bleiben stehen).
Einbindungen() {
    local ordner
    for ordner in "$@"; do
        [ -d "$ordner" ] || continue
        grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' \
            '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$ordner" || true
    done | sed -E 's/^([^:]*:[0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*("([^"]*)"|(<[^>]*>)).*$/\1:\3\4/'
}

IstBasis() {
    case "$1" in
    run/schnell/* | run/kind/*) return 1 ;;
    run/Schnell.* | run/Register.* | run/PrimzahlLauf.* | run/Zertifikat.*) return 1 ;;
    run/*) return 0 ;;
    esac
    return 1
}

IstSchnittstelle() {
    case "$1" in
    run/PrimzahlLauf.h | run/Register.h | run/Verfahren.h | run/Steuerung.h | run/Kerne.h | run/GmpSpeicher.h | run/Zertifikat.h) return 0 ;;
    esac
    return 1
}

while IFS= read -r eintrag; do
    datei="${eintrag%%:*}"
    rest="${eintrag#*:}"
    zeile="${rest%%:*}"
    ziel="${rest#*:}"
    wo="$datei:$zeile: bindet $ziel ein"

    case "$ziel" in
    \<Q*)
        case "$datei" in
        app/* | platform/PlattformQt.*) ;;
        *) Melde "$wo: Qt nur in app/ und im Qt-Teil von platform/" ;;
        esac
        continue
        ;;
    \<*) continue ;;
    esac

    if [ ! -f "$ziel" ]; then
        case "$ziel" in
        longnum/* | platform/* | run/* | app/* | cli/*) Melde "$wo: die Datei gibt es nicht" ;;
        *) Melde "$wo: eigene Kopfdateien vom Wurzelordner aus einbinden (etwa \"run/Verfahren.h\")" ;;
        esac
        continue
    fi

    case "$ziel" in
    tests/* | bench/* | fuzz/* | tools/*) Melde "$wo: das Produkt bindet keine Tests, Messungen oder Werkzeuge ein" ;;
    esac

    case "$datei" in
    app/* | cli/*)
        case "$ziel" in
        run/*) IstSchnittstelle "$ziel" || Melde "$wo: von run/ nur die Schnittstelle (Inneres eines Verfahrens)" ;;
        esac
        case "$datei:$ziel" in
        cli/*:app/* | cli/*:platform/PlattformQt.*) Melde "$wo: die Kommandozeile kennt das Fenster nicht" ;;
        esac
        ;;
    longnum/*)
        case "$ziel" in
        run/* | app/* | cli/* | platform/PlattformQt.*) Melde "$wo: longnum/ liegt unter run/, app/, cli/ und ohne Qt" ;;
        esac
        ;;
    platform/*)
        case "$ziel" in
        longnum/* | run/* | app/* | cli/*) Melde "$wo: platform/ liegt zuunterst" ;;
        esac
        case "$datei:$ziel" in
        platform/Plattform.*:platform/PlattformQt.*) Melde "$wo: der Kern von platform/ ist ohne Qt" ;;
        esac
        ;;
    run/*)
        case "$ziel" in
        app/* | cli/* | platform/PlattformQt.*) Melde "$wo: run/ liegt unter app/ und cli/ und ist ohne Qt" ;;
        esac
        if IstBasis "$datei"; then
            case "$ziel" in
            run/schnell/* | run/Schnell.h | run/Register.h | run/PrimzahlLauf.h)
                Melde "$wo: die Basis von run/ kennt keine Verfahren darüber" ;;
            esac
        else
            case "$datei:$ziel" in
            run/Schnell.*:run/Register.h | run/Schnell.*:run/PrimzahlLauf.h | \
            run/schnell/*:run/Register.h | run/schnell/*:run/PrimzahlLauf.h | \
            run/kind/*:run/Register.h | run/kind/*:run/PrimzahlLauf.h)
                Melde "$wo: ein Verfahren kennt weder Register noch Lauf" ;;
            esac
        fi
        case "$datei:$ziel" in
        run/schnell/kern/*:run/schnell/kern/*) ;;
        run/schnell/kern/*:run/schnell/* | run/schnell/kern/*:run/Schnell.h)
            Melde "$wo: die Zahlenkerne liegen zuunterst in run/schnell/" ;;
        esac
        ;;
    esac
done < <(Einbindungen longnum platform run app cli)

declare -A lang=()
if [ -d run ]; then
    while IFS= read -r -d '' datei; do
        datei="${datei#./}"
        n=$(wc -l < "$datei")
        if [ "$n" -gt "$hoechstzeilen" ]; then
            lang["$datei"]="$n"
        fi
    done < <(find run -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) -print0)
fi
for datei in "${!lang[@]}"; do
    erlaubt=0
    for e in "${erlaubtLang[@]}"; do [ "$e" = "$datei" ] && erlaubt=1; done
    if [ "$erlaubt" -eq 0 ]; then
        Melde "$datei: ${lang[$datei]} Zeilen, mehr als $hoechstzeilen: teilen"
    fi
done
for e in "${erlaubtLang[@]}"; do
    if [ -z "${lang[$e]+x}" ]; then
        Melde "$e: nicht mehr über $hoechstzeilen Zeilen (oder fort): aus erlaubtLang in $0 streichen"
    fi
done

exit "$fehler"
