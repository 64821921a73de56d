#!/usr/bin/env bash
# Das Zerlegen ausgewogener Halbprimzahlen im ganzen Programm (`primzahltest --teiler`, ab 60 Ziffern
# kurz ECM, dann unser Sieb) gegen gp `factor` (mit nbthreads) und FLINTs quadratisches Sieb
# (`qsieve_factor` im Messprogramm bench/FlintSieb), ganze Prozesse, in einem Lauf nacheinander auf
# denselben Kernen mit denselben Threads. Die Zahlen erzeugt gp zur Laufzeit aus einer Saat (p und q mit
# je der halben Länge, n mit genau der verlangten); jeder Teiler von primzahltest wird geprüft (D · K = n,
# D der kleinere Faktor), ebenso die Antworten von gp und FLINT. Danach die Skalierung von primzahltest über 1, 2, 4, 8 und alle Threads.
# Schreibt zwei Markdown-Tabellen nach stdout (für bench/SIEB.md).
#
# Aufruf: bench/sieb_vergleich.sh [ZIFFERN …]      (voreingestellt 60 65 70 75 80 85 90 95 100)
# Umgebung: BAU=Bauverzeichnis des Presets bench (voreingestellt build/bench, wird gebaut);
#           GRENZE_S=Sekunden je Aufruf (voreingestellt 900); wer sie bei einer Länge überschreitet,
#           läuft bei den größeren nicht mehr ("-");
#           THREADS=Threads jedes Werkzeugs (voreingestellt alle Kerne der Affinitätsmaske, nproc);
#           KERNE=Liste für taskset -c (etwa 0,1): alle Aufrufe nur auf diesen Kernen; mit THREADS=2
#           der Vergleich auf zwei Kernen;
#           SKALIERUNG=Ziffern der Skalierung (voreingestellt 80; leer: keine);
#           SAAT=Saat der Zahlen (voreingestellt 20261230).
set -euo pipefail
cd "$(dirname "$0")/.."
bau=${BAU:-build/bench}
grenze_s=${GRENZE_S:-900}
saat=${SAAT:-20261230}
skalierung=${SKALIERUNG-80}
kerne=${KERNE:-}
if [ $# -gt 0 ]; then groessen=("$@"); else groessen=(60 65 70 75 80 85 90 95 100); fi

# shellcheck source=bench/gemeinsam.sh
source bench/gemeinsam.sh
pruefe_werkzeuge gp cmake awk
[ -z "$kerne" ] || pruefe_werkzeuge taskset

if [ "$bau" = build/bench ]; then
    cmake --preset bench >/dev/null
    cmake --build --preset bench -j3 --target primzahltest FlintSieb >/dev/null
fi
[[ "$bau" = /* ]] || bau="$(pwd)/$bau"
pt="$bau/cli/primzahltest"
flint="$bau/bench/FlintSieb"
[ -x "$pt" ] && [ -x "$flint" ] || { echo "primzahltest oder FlintSieb fehlt in $bau" >&2; exit 2; }

auf_kernen=()
[ -z "$kerne" ] || auf_kernen=(taskset -c "$kerne")
threads=${THREADS:-$("${auf_kernen[@]}" nproc)}

arbeit=$(mktemp -d)
trap 'rm -rf "$arbeit"' EXIT

# Eine Halbprimzahl mit genau z Ziffern: "n p q" (p ≤ q).
halbprimzahl() {
    gp -q -f <<GP
setrand($saat + $1);
z = $1; a = z \\ 2; b = z - a;
until(#digits(p * q) == z, p = randomprime([10^(a-1), 10^a]); q = randomprime([10^(b-1), 10^b]));
if(p > q, [p, q] = [q, p]);
print(p * q, " ", p, " ", q);
GP
}

# Wandzeit in Sekunden mit zwei Nachkommastellen, "-" nach der Grenze.
sekunden() {
    local ms
    ms=$(lauf_ms "$grenze_s" "${auf_kernen[@]}" "$@")
    if [ "$ms" = "-" ]; then echo "-"; else awk -v m="$ms" 'BEGIN {printf "%.2f", m / 1000}'; fi
}

verhaeltnis() { awk -v a="$1" -v b="$2" 'BEGIN {if (a == "-" || b == "-" || b == 0) print "-"; else printf "%.2f", a / b}'; }

echo "Threads je Werkzeug: $threads${kerne:+, Kerne $kerne}; Grenze $grenze_s s je Aufruf; Saat $saat"
echo
echo "| Ziffern | primzahltest | gp factor | FLINT qsieve | gp / primzahltest | FLINT / primzahltest |"
echo "|---:|---:|---:|---:|---:|---:|"
weiter_pt=1 weiter_gp=1 weiter_flint=1
for z in "${groessen[@]}"; do
    read -r n p q < <(halbprimzahl "$z")
    t_pt="-" t_gp="-" t_flint="-"
    if [ "$weiter_pt" = 1 ]; then
        t_pt=$(sekunden "$pt" --threads "$threads" --teiler --leise "$n")
        if [ "$t_pt" = "-" ]; then
            weiter_pt=0
        elif [ "$(cat "$arbeit/aus.txt")" != "$p $q" ]; then
            echo "primzahltest: falscher Teiler für $n: $(cat "$arbeit/aus.txt")" >&2
            exit 1
        fi
    fi
    if [ "$weiter_gp" = 1 ]; then
        # Je Anweisung eine Zeile: das Ändern des Stapels bricht den Rest seiner Zeile ab.
        printf 'default(parisizemax, 2^33);\ndefault(nbthreads, %s);\nprint(factor(%s)[1, 1]);\nquit;\n' \
            "$threads" "$n" >"$arbeit/gp.gp"
        t_gp=$(sekunden gp -q -f "$arbeit/gp.gp")
        if [ "$t_gp" = "-" ]; then
            weiter_gp=0
        elif [ "$(cat "$arbeit/aus.txt")" != "$p" ]; then
            echo "gp: unerwartete Antwort für $n: $(cat "$arbeit/aus.txt")" >&2
            exit 1
        fi
    fi
    if [ "$weiter_flint" = 1 ]; then
        t_flint=$(sekunden "$flint" "$threads" "$n")
        if [ "$t_flint" = "-" ]; then
            weiter_flint=0
        elif [ "$(cat "$arbeit/aus.txt")" != "$p $q" ]; then
            echo "FlintSieb: unerwartete Antwort für $n: $(cat "$arbeit/aus.txt")" >&2
            exit 1
        fi
    fi
    echo "| $z | $t_pt | $t_gp | $t_flint | $(verhaeltnis "$t_gp" "$t_pt") | $(verhaeltnis "$t_flint" "$t_pt") |"
done

[ -n "$skalierung" ] || exit 0
read -r n p q < <(halbprimzahl "$skalierung")
echo
echo "Skalierung bei $skalierung Ziffern (primzahltest)"
echo
echo "| Threads | Sekunden | ein Thread / diese |"
echo "|---:|---:|---:|"
eins="" gemessen=" "
for t in 1 2 4 8 "$threads"; do
    [ "$t" -le "$threads" ] && [[ "$gemessen" != *" $t "* ]] || continue
    gemessen+="$t "
    s=$(sekunden "$pt" --threads "$t" --teiler --leise "$n")
    [ -n "$eins" ] || eins=$s
    echo "| $t | $s | $(verhaeltnis "$eins" "$s") |"
done
