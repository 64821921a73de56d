#!/usr/bin/env bash
# Ganze Prozesse im Vergleich, alle in einem Lauf: die Verfahren von primzahltest (Referenz,
# Probedivision auf einem und auf allen Threads) und die Gegenstücke (eine GMP-Schleife über die
# ungeraden d, primesieves Primzahlen je mit mpz_divisible_ui_p, primesieve, das nur die Primzahlen bis
# zur selben Schranke zählt: die Untergrenze). Jede Zeit ist der Median aus WIEDERHOLUNGEN Läufen
# (Wanduhr des ganzen Prozesses, mit Start und Wurzel). Danach die Verhältnisse zu den Zielen.
#
# Danach, im selben Lauf: Primzahlen knapp unter 2^64, 2^66, 2^70 und 2^74 (Wurzeln 2^32 … 2^37), ein
# Thread gegen primesieves Zählen bis zur selben Wurzel; die Kosten je Primzahl für N mit 1 … 64 Limbs
# (Google Benchmark im Prozess); 1, 2, 4, 8 und alle Threads auf 2^61 − 1 und der 200-stelligen Zahl.
# Die Last des Rechners (Lastmittel) steht am Anfang und am Ende: fremde Last drückt die Werte mit
# allen Threads am meisten.
#
# Aufruf: bash bench/vergleich.sh   (nach `cmake --preset bench && cmake --build --preset bench`;
#         `make bench` tut beides). BAU=<Bauordner> wählt einen anderen Bau, WIEDERHOLUNGEN=<n>,
#         WURZEL_LAEUFE=<n> die Läufe je Wurzel (voreingestellt 3; 2^74 braucht je Lauf etwa 20 s),
#         WURZELN="64 66 70 74" die Exponenten der Wurzeltabelle.
#
# Die Referenz läuft nur auf 2^67 − 1 (etwa 7 s je Lauf, 3 Läufe) und den kurzen Lasten; auf
# 2^61 − 1, der 18-stelligen Primzahl und der 200-stelligen Zahl bräuchte sie je eine Minute und mehr.
set -euo pipefail
cd "$(dirname "$0")/.."

BAU=${BAU:-build/bench}
WIEDERHOLUNGEN=${WIEDERHOLUNGEN:-5}
WURZEL_LAEUFE=${WURZEL_LAEUFE:-3}
WURZELN=${WURZELN:-64 66 70 74}
P="$BAU/cli/primzahltest"
G="$BAU/bench/Gegenstuecke"
M="$BAU/bench/MessungenBench"
KERNE=$(nproc)
for programm in "$P" "$G" "$M"; do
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

# Median der Wanduhrzeit in Sekunden (mit hyperfine, wo es da ist, sonst date); die Ausgabe eines
# Laufs steht danach in $ORDNER/ausgabe.
ORDNER=$(mktemp -d)
trap 'rm -rf "$ORDNER"' EXIT
Messe() {
    local n=$1
    shift
    "$@" >"$ORDNER/ausgabe" 2>/dev/null || true # primzahltest endet mit 1 für "keine Primzahl!"
    if command -v hyperfine >/dev/null; then
        # ohne Shell (-N), Fehlerstatus erlaubt (-i); Spalte 4 der CSV ist der Median. Der Lauf für die
        # Ausgabe oben wärmt schon an; WARMLAEUFE=0 spart bei langen Läufen den zweiten.
        hyperfine -N -i --warmup "${WARMLAEUFE:-1}" --runs "$n" --export-csv "$ORDNER/zeiten.csv" "$(printf '%q ' "$@")" >/dev/null 2>&1
        awk -F, 'NR == 2 {printf "%.4f", $4}' "$ORDNER/zeiten.csv"
        return
    fi
    local zeiten=()
    for ((i = 0; i < n; i++)); do
        local t0 t1
        t0=$(date +%s%N)
        "$@" >/dev/null 2>&1 || true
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
echo "Lastmittel zu Beginn: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Median aus $WIEDERHOLUNGEN Läufen (Referenz: 3), Sekunden Wanduhr je ganzem Prozess"
printf '\n%-11s %9s %9s %9s %9s %9s %9s\n' "Last" "Referenz" "PD 1" "PD alle" "GMP ung." "ps+GMP" "ps zählt"

declare -A ZEIT
fehler=0
# Der Prozessstart allein (eine Zahl ohne Probedivision), für die Verhältnisse ohne ihn.
START_P=$(Messe "$WIEDERHOLUNGEN" "$P" --verfahren probedivision 9)
START_G=$(Messe "$WIEDERHOLUNGEN" "$G" primesieve-zaehlen 10)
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

Netto() { awk -v a="$1" -v s="$2" 'BEGIN {d = a - s; printf "%.4f", (d > 0.0001 ? d : 0.0001)}'; }

Tabelle() { # $1: brutto oder netto
    printf '%-11s %14s %14s %14s %14s %14s\n' "Last" "PD1/zählt" "ps+GMP/PD1" "GMP/PD1" "PD1/PDalle" "Ref/GMP"
    printf '%-11s %14s %14s %14s %14s %14s\n' "" "(≤ 1,0)" "(≥ 4)" "(≥ 20)" "(≥ 0,8·$KERNE)" "(≤ 3)"
    for last in "${LASTEN[@]}"; do
        IFS='|' read -r name _ _ _ referenz <<<"$last"
        local sp=0 sg=0
        [ "$1" = netto ] && sp=$START_P && sg=$START_G
        local ref=- pd1 pdalle gmp psgmp zaehlt
        pd1=$(Netto "${ZEIT[$name,pd1]}" "$sp")
        pdalle=$(Netto "${ZEIT[$name,pdalle]}" "$sp")
        gmp=$(Netto "${ZEIT[$name,gmp]}" "$sg")
        psgmp=$(Netto "${ZEIT[$name,psgmp]}" "$sg")
        zaehlt=$(Netto "${ZEIT[$name,zaehlt]}" "$sg")
        [ "$referenz" = ja ] && ref=$(Verhaeltnis "$(Netto "${ZEIT[$name,ref]}" "$sp")" "$gmp")
        printf '%-11s %14s %14s %14s %14s %14s\n' "$name" "$(Verhaeltnis "$pd1" "$zaehlt")" \
            "$(Verhaeltnis "$psgmp" "$pd1")" "$(Verhaeltnis "$gmp" "$pd1")" "$(Verhaeltnis "$pd1" "$pdalle")" "$ref"
    done
}

echo
echo "Prozessstart allein: primzahltest ${START_P} s, Gegenstuecke ${START_G} s"
echo
echo "Verhältnisse der ganzen Prozesse (Ziel in Klammern):"
Tabelle brutto
echo
echo "Verhältnisse ohne den Prozessstart (jede Zeit minus der Startzeit ihres Programms):"
Tabelle netto

# Kosten je Primzahl bis zur Schranke für die 200-stellige Zahl (k = 11 Limbs zu 64 Bit):
# Ziel höchstens 0,6 + 0,4·11 = 5,0 ns. Die Prozesszeit enthält Start und Wurzel.
echo
awk -v t="${ZEIT[200stellig,pd1]}" -v s="$START_P" -v n="${ZEIT[200stellig,primzahlen]}" \
    'BEGIN {printf "200stellig: %.2f ns je Primzahl bis 123456791 (%d Primzahlen; %.2f ns ohne den Prozessstart), Ziel ≤ 5,0 ns\n", t * 1e9 / n, n, (t - s) * 1e9 / n}'

# Wurzeln 2^32 … 2^37: die größte Primzahl unter 2^E, ein Thread bis ⌊√N⌋ gegen primesieves Zählen bis
# dorthin (ein Thread). Ziel: Probedivision ≤ 1,0 × Zählen.
declare -A PRIMZAHL=(
    [64]=18446744073709551557 [66]=73786976294838206459 [70]=1180591620717411303389
    [74]=18889465931478580854749 [76]=75557863725914323419121 [80]=1208925819614629174706111
)
declare -A WURZEL=(
    [64]=4294967295 [66]=8589934591 [70]=34359738367 [74]=137438953471 [76]=274877906943 [80]=1099511627775
)
echo
echo "Primzahlen knapp unter 2^E, ein Thread, Median aus $WURZEL_LAEUFE Läufen (Sekunden; Ziel PD 1 / zählt ≤ 1,0):"
printf '%-6s %14s %10s %10s %10s %12s\n' "N" "⌊√N⌋" "PD 1" "ps zählt" "PD/zählt" "netto"
for e in $WURZELN; do
    n=${PRIMZAHL[$e]}
    w=${WURZEL[$e]}
    pd=$(WARMLAEUFE=0 Messe "$WURZEL_LAEUFE" "$P" --verfahren probedivision --threads 1 "$n")
    ausgabePd=$(Ausgabe)
    zaehlt=$(WARMLAEUFE=0 Messe "$WURZEL_LAEUFE" "$G" primesieve-zaehlen "$w")
    if [ "$(Teiler "$ausgabePd")" != prim ]; then
        echo "ABWEICHUNG bei 2^$e: $n ist eine Primzahl, die Probedivision meldet $(Teiler "$ausgabePd")" >&2
        fehler=1
    fi
    printf '%-6s %14s %10s %10s %10s %12s\n' "<2^$e" "$w" "$pd" "$zaehlt" "$(Verhaeltnis "$pd" "$zaehlt")" \
        "$(Verhaeltnis "$(Netto "$pd" "$START_P")" "$(Netto "$zaehlt" "$START_G")")"
done

# Kosten je Primzahl bis 100000007 für N mit k 64-Bit-Limbs (MessungenBench JePrimzahl, ein Thread, im
# Prozess, Median aus 3). Ziel: höchstens 0,6 + 0,35·k ns.
echo
echo "Kosten je Primzahl bis 100000007, N mit k Limbs zu 64 Bit (ns; Ziel ≤ 0,6 + 0,35·k):"
printf '%-6s %10s %10s %10s\n' "k" "ns" "Ziel" "ns/Ziel"
"$M" --benchmark_filter='^(JePrimzahl/|PrimzahlenErzeugen)' --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_format=csv 2>/dev/null | tr -d '"' | awk -F, '$1 ~ /^JePrimzahl\/[0-9]+_median$/ {
        split($1, teil, /[\/_]/); k = teil[2]; ns = 1e9 / $7; ziel = 0.6 + 0.35 * k
        printf "%-6s %10.2f %10.2f %10.2f\n", k, ns, ziel, ns / ziel }
    $1 ~ /^PrimzahlenErzeugen\/[0-9]+_median$/ {
        split($1, teil, /[\/_]/)
        printf "(primesieve erzeugt allein die Primzahlen bis 100000007 in Blöcken zu %s Radperioden: %.2f ns je Primzahl)\n", teil[2], 1e9 / $7 }'

# Threads: 1, 2, 4, 8 und alle auf 2^61 − 1 und der 200-stelligen Zahl, ganze Prozesse. Ziel: alle
# Threads ≥ 0,8 × Kerne schneller als einer.
echo
echo "Threads, ganze Prozesse, Median aus $WIEDERHOLUNGEN Läufen (Sekunden; Ziel alle ≥ 0,8·$KERNE = $(awk -v k="$KERNE" 'BEGIN {printf "%.1f", 0.8 * k}') × einer):"
THREADS=(1 2 4 8)
[ "$KERNE" -gt 8 ] && THREADS+=("$KERNE")
printf '%-11s' "Last"
for t in "${THREADS[@]}"; do printf ' %9s' "$t Thr."; done
printf ' %12s %12s\n' "1/alle" "netto"
for last in "2^61-1|-e 61" "200stellig|$N200"; do
    IFS='|' read -r name arg <<<"$last"
    declare -A T=()
    printf '%-11s' "$name"
    for t in "${THREADS[@]}"; do
        # shellcheck disable=SC2086 # arg ist absichtlich zwei Wörter für -e E
        T[$t]=$(Messe "$WIEDERHOLUNGEN" "$P" --verfahren probedivision --threads "$t" $arg)
        printf ' %9s' "${T[$t]}"
    done
    alle=${THREADS[-1]}
    printf ' %12s %12s\n' "$(Verhaeltnis "${T[1]}" "${T[$alle]}")" \
        "$(Verhaeltnis "$(Netto "${T[1]}" "$START_P")" "$(Netto "${T[$alle]}" "$START_P")")"
done
echo
echo "Lastmittel am Ende: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $fehler
