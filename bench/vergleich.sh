#!/usr/bin/env bash
# Ganze Prozesse im Vergleich, alle in einem Lauf: die Verfahren von primzahltest (Referenz,
# Probedivision auf einem und auf allen Threads) und die Gegenstücke (eine GMP-Schleife über die
# ungeraden d, primesieves Primzahlen je mit mpz_divisible_ui_p, primesieve, das nur die Primzahlen bis
# zur selben Schranke zählt: die Untergrenze). Jede Zeit ist der Median aus WIEDERHOLUNGEN Läufen
# (Wanduhr des ganzen Prozesses, mit Start und Wurzel). Danach die Verhältnisse zu den Zielen.
#
# Aufruf: bash bench/vergleich.sh   (nach `cmake --preset bench && cmake --build --preset bench`;
#         `make bench` tut beides). BAU=<Bauordner> wählt einen anderen Bau, WIEDERHOLUNGEN=<n>.
#
# Die Referenz läuft nur auf 2^67 − 1 (etwa 7 s je Lauf, 3 Läufe) und den kurzen Lasten; auf
# 2^61 − 1, der 18-stelligen Primzahl und der 200-stelligen Zahl bräuchte sie je eine Minute und mehr.
set -euo pipefail
cd "$(dirname "$0")/.."

BAU=${BAU:-build/bench}
WIEDERHOLUNGEN=${WIEDERHOLUNGEN:-5}
P="$BAU/cli/primzahltest"
G="$BAU/bench/Gegenstuecke"
KERNE=$(nproc)
for programm in "$P" "$G"; do
    [ -x "$programm" ] || { echo "$programm fehlt: erst cmake --preset bench && cmake --build --preset bench" >&2; exit 2; }
done

# 200 Ziffern: 123456791 (die erste Primzahl über 123456789) · nextprime(3^402); keine kleineren Teiler.
N200=78389768430515491585547649038256804895161114166659731126290183472941967041493046192020145601289059685810672064139463876807729741474473441671221675536628174061289566913642598879046118889372585438052367

# Name | Argument für primzahltest | Zahl für die Gegenstücke | wo die Suche endet (Teiler oder ⌊√N⌋) | Referenz?
LASTEN=(
    "2^67-1|-e 67|2^67-1|193707721|ja"
    "2^61-1|-e 61|2^61-1|1518500249|nein"
    "1000000007|1000000007|1000000007|31622|ja"
    "prim18|999999999999999989|999999999999999989|999999999|nein"
    "2^999-1|-e 999|2^999-1|7|ja"
    "200stellig|$N200|$N200|123456791|nein"
)

# Median der Wanduhrzeit in Sekunden; die Ausgabe des letzten Laufs steht danach in $ORDNER/ausgabe.
ORDNER=$(mktemp -d)
trap 'rm -rf "$ORDNER"' EXIT
Messe() {
    local n=$1
    shift
    local zeiten=()
    for ((i = 0; i < n; i++)); do
        local t0 t1
        t0=$(date +%s%N)
        "$@" >"$ORDNER/ausgabe" 2>/dev/null || true # primzahltest endet mit 1 für "keine Primzahl!"
        t1=$(date +%s%N)
        zeiten+=($(((t1 - t0) / 1000)))
    done
    printf '%s\n' "${zeiten[@]}" | sort -n | awk '{a[NR] = $1} END {printf "%.4f", a[int((NR + 1) / 2)] / 1e6}'
}
Ausgabe() { cat "$ORDNER/ausgabe"; }

# Der gefundene Teiler aus der Ausgabe von primzahltest (die Zeilen nach "Teiler sind:" bis "und").
Teiler() {
    awk '/^Teiler sind:/ {t = 1; next} /^und$/ {t = 0} t {gsub(/ /, ""); s = s $0} END {print (s == "" ? "prim" : s + 0)}' <<<"$1"
}

Verhaeltnis() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else printf "-"}'; }

echo "Rechner: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $KERNE Kerne; $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "Median aus $WIEDERHOLUNGEN Läufen (Referenz: 3), Sekunden Wanduhr je ganzem Prozess"
printf '\n%-11s %9s %9s %9s %9s %9s %9s\n' "Last" "Referenz" "PD 1" "PD alle" "GMP ung." "ps+GMP" "ps zählt"

declare -A ZEIT
fehler=0
for last in "${LASTEN[@]}"; do
    IFS='|' read -r name arg zahl ende referenz <<<"$last"
    # shellcheck disable=SC2086 # arg ist absichtlich zwei Wörter für -e E
    if [ "$referenz" = ja ]; then
        ZEIT[$name,ref]=$(Messe 3 "$P" --verfahren referenz $arg)
        ausgabeRef=$(Ausgabe)
    else
        ZEIT[$name,ref]="-"
        ausgabeRef=""
    fi
    ZEIT[$name,pd1]=$(Messe "$WIEDERHOLUNGEN" "$P" --verfahren probedivision --threads 1 $arg)
    ausgabePd=$(Ausgabe)
    ZEIT[$name,pdalle]=$(Messe "$WIEDERHOLUNGEN" "$P" --verfahren probedivision --threads "$KERNE" $arg)
    ZEIT[$name,gmp]=$(Messe "$WIEDERHOLUNGEN" "$G" gmp-ungerade "$zahl")
    teilerGmp=$(Ausgabe)
    ZEIT[$name,psgmp]=$(Messe "$WIEDERHOLUNGEN" "$G" primesieve-gmp "$zahl")
    teilerPs=$(Ausgabe)
    ZEIT[$name,zaehlt]=$(Messe "$WIEDERHOLUNGEN" "$G" primesieve-zaehlen "$ende")
    ZEIT[$name,primzahlen]=$(Ausgabe)

    # Alle finden dasselbe; die Referenz gibt dieselben Zeilen (ohne die Rechenzeit).
    teilerPd=$(Teiler "$ausgabePd")
    if [ "$teilerPd" != "$teilerGmp" ] || [ "$teilerPd" != "$teilerPs" ]; then
        echo "ABWEICHUNG bei $name: Probedivision $teilerPd, GMP $teilerGmp, primesieve+GMP $teilerPs" >&2
        fehler=1
    fi
    if [ -n "$ausgabeRef" ] && [ "$(grep -v '^Rechenzeit=' <<<"$ausgabeRef")" != "$(grep -v '^Rechenzeit=' <<<"$ausgabePd")" ]; then
        echo "ABWEICHUNG bei $name: Referenz und Probedivision listen verschieden" >&2
        fehler=1
    fi
    printf '%-11s %9s %9s %9s %9s %9s %9s\n' "$name" "${ZEIT[$name,ref]}" "${ZEIT[$name,pd1]}" "${ZEIT[$name,pdalle]}" \
        "${ZEIT[$name,gmp]}" "${ZEIT[$name,psgmp]}" "${ZEIT[$name,zaehlt]}"
done

echo
echo "Verhältnisse (Ziel in Klammern):"
printf '%-11s %14s %14s %14s %14s %14s\n' "Last" "PD1/zählt" "ps+GMP/PD1" "GMP/PD1" "PD1/PDalle" "Ref/GMP"
printf '%-11s %14s %14s %14s %14s %14s\n' "" "(≤ 1,0)" "(≥ 4)" "(≥ 20)" "(≥ 0,8·$KERNE)" "(≤ 3)"
for last in "${LASTEN[@]}"; do
    IFS='|' read -r name _ _ _ referenz <<<"$last"
    ref="-"
    [ "$referenz" = ja ] && ref=$(Verhaeltnis "${ZEIT[$name,ref]}" "${ZEIT[$name,gmp]}")
    printf '%-11s %14s %14s %14s %14s %14s\n' "$name" \
        "$(Verhaeltnis "${ZEIT[$name,pd1]}" "${ZEIT[$name,zaehlt]}")" \
        "$(Verhaeltnis "${ZEIT[$name,psgmp]}" "${ZEIT[$name,pd1]}")" \
        "$(Verhaeltnis "${ZEIT[$name,gmp]}" "${ZEIT[$name,pd1]}")" \
        "$(Verhaeltnis "${ZEIT[$name,pd1]}" "${ZEIT[$name,pdalle]}")" "$ref"
done

# Kosten je Primzahl bis zur Schranke für die 200-stellige Zahl (k = 11 Limbs zu 64 Bit):
# Ziel höchstens 0,6 + 0,4·11 = 5,0 ns. Die Prozesszeit enthält Start und Wurzel.
echo
awk -v t="${ZEIT[200stellig,pd1]}" -v n="${ZEIT[200stellig,primzahlen]}" \
    'BEGIN {printf "200stellig: %.2f ns je Primzahl bis 123456791 (%d Primzahlen), Ziel ≤ 5,0 ns\n", t * 1e9 / n, n}'
exit $fehler
