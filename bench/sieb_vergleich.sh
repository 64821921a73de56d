#!/usr/bin/env bash
# Das eigene Sieb vorher und nachher im selben Lauf: SiebBench aus diesem Baum und aus einem älteren Stand
# (git-Revision, voreingestellt main; dort wird nur der Bereich von SiebeTeiler auf 100 Ziffern gehoben),
# je Länge abwechselnd, dieselben Zahlen (Saat fest). Gemessen wird die Zeit des Siebs bis zum Bedarf der
# Matrix (bis) und, wenn gewünscht, SiebeTeiler ganz.
#
#   bench/sieb_vergleich.sh [-r REVISION] [-t "15 2"] [-z "55 60 65 70 75 80"] [-g] [-s GRENZE]
#     -g  auch ganz (Sieb, Matrix, Wurzel);  -s  Sekunden je Lauf höchstens (voreingestellt 900)
set -euo pipefail
cd "$(dirname "$0")/.."

revision=main threads="15 2" ziffern="55 60 65 70 75 80" ganz=0 grenze=900
while getopts "r:t:z:gs:" opt; do
    case $opt in
    r) revision=$OPTARG ;; t) threads=$OPTARG ;; z) ziffern=$OPTARG ;; g) ganz=1 ;; s) grenze=$OPTARG ;;
    *) exit 2 ;;
    esac
done

arbeit=build/sieb_vergleich
mkdir -p "$arbeit"
cmake --preset bench >/dev/null
cmake --build --preset bench -j3 --target SiebBench >"$arbeit/bau_neu.log" 2>&1 || { cat "$arbeit/bau_neu.log" >&2; exit 2; }
neu=build/bench/bench/SiebBench

# der ältere Stand mit derselben Messung: SiebBench.cpp und sein Eintrag hinüberkopiert
alt_baum="$arbeit/alt"
rm -rf "$alt_baum" && mkdir -p "$alt_baum"
git archive "$revision" | tar -x -C "$alt_baum"
sed -i 's/mpz_ui_pow_ui(oben.get_mpz_t(), 10, 60);/mpz_ui_pow_ui(oben.get_mpz_t(), 10, 100);/' "$alt_baum/run/schnell/sieb/Sieb.cpp"
cp bench/SiebBench.cpp "$alt_baum/bench/"
grep -q SiebBench "$alt_baum/bench/CMakeLists.txt" || grep -A2 "^# Das eigene Sieb allein" bench/CMakeLists.txt >>"$alt_baum/bench/CMakeLists.txt"
(cd "$alt_baum" && cmake --preset bench >/dev/null && cmake --build --preset bench -j3 --target SiebBench) \
    >"$arbeit/bau_alt.log" 2>&1 || { cat "$arbeit/bau_alt.log" >&2; exit 2; }
alt="$alt_baum/build/bench/bench/SiebBench"

echo "neu: $(git rev-parse --short HEAD), alt: $revision ($(git rev-parse --short "$revision")), $(date -u +%F), $(nproc) Kerne, Last $(cut -d' ' -f1 /proc/loadavg)"
for t in $threads; do
    for z in $ziffern; do
        for wer in alt neu; do
            bin=${!wer}
            zeile=$(timeout "$grenze" "$bin" bis "$z" "$t" "$grenze" | tail -1 || echo "über $grenze s")
            echo "bis  $wer $t Threads: $zeile"
            if [ "$ganz" = 1 ]; then
                zeile=$(timeout "$grenze" "$bin" ganz "$t" 1 "$z" | tail -1 || echo "über $grenze s")
                echo "ganz $wer $t Threads: $zeile"
            fi
        done
    done
done
