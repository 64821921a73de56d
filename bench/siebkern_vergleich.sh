#!/usr/bin/env bash
# Das eigene Sieb vorher und nachher im selben Lauf: SiebBench aus diesem Baum und aus einem älteren Stand
# (git-Revision, voreingestellt main; dort wird nur der Bereich von SiebeTeiler auf 100 Ziffern gehoben),
# je Länge abwechselnd, dieselben Zahlen (Saat fest). Gemessen wird die Zeit des Siebs bis zum Bedarf der
# Matrix (bis) und, wenn gewünscht, SiebeTeiler ganz.
#
# Mit -p dazu der ältere Kern mit der Tafel der Parameter aus diesem Baum ("alt+tafel"): trennt, was
# der Kern und was die Parameter bringen.
#
#   bench/siebkern_vergleich.sh [-r REVISION] [-t "15 2"] [-z "55 60 65 70 75 80"] [-g] [-p] [-s GRENZE]
#     -g  auch ganz (Sieb, Matrix, Wurzel);  -s  Sekunden je Lauf höchstens (voreingestellt 900)
#     -k  die älteren Stände vom letzten Aufruf weiterverwenden (nicht neu bauen)
set -euo pipefail
cd "$(dirname "$0")/.."

revision=main threads="15 2" ziffern="55 60 65 70 75 80" ganz=0 grenze=900 tafel=0 behalte=0
while getopts "r:t:z:gpks:" opt; do
    case $opt in
    r) revision=$OPTARG ;; t) threads=$OPTARG ;; z) ziffern=$OPTARG ;; g) ganz=1 ;; s) grenze=$OPTARG ;;
    p) tafel=1 ;; k) behalte=1 ;;
    *) exit 2 ;;
    esac
done

arbeit=build/siebkern_vergleich
mkdir -p "$arbeit"
cmake --preset bench >/dev/null
cmake --build --preset bench -j3 --target SiebBench >"$arbeit/bau_neu.log" 2>&1 || { cat "$arbeit/bau_neu.log" >&2; exit 2; }
neu=build/bench/bench/SiebBench

# der ältere Stand mit derselben Messung: SiebBench.cpp und sein Eintrag hinüberkopiert
alt_baum="$arbeit/alt"
tafel_baum="$arbeit/alt_tafel"
if [ "$behalte" = 0 ]; then
    rm -rf "$alt_baum" && mkdir -p "$alt_baum"
    git archive "$revision" | tar -x -C "$alt_baum"
    sed -i 's/mpz_ui_pow_ui(oben.get_mpz_t(), 10, 60);/mpz_ui_pow_ui(oben.get_mpz_t(), 10, 100);/' "$alt_baum/run/schnell/sieb/Sieb.cpp"
    cp bench/SiebBench.cpp "$alt_baum/bench/"
    grep -q SiebBench "$alt_baum/bench/CMakeLists.txt" || grep -A2 "^# Das eigene Sieb allein" bench/CMakeLists.txt >>"$alt_baum/bench/CMakeLists.txt"
    (cd "$alt_baum" && cmake --preset bench >/dev/null && cmake --build --preset bench -j3 --target SiebBench) \
        >"$arbeit/bau_alt.log" 2>&1 || { cat "$arbeit/bau_alt.log" >&2; exit 2; }
fi
alt="$alt_baum/build/bench/bench/SiebBench"
wer_alle="alt neu"
if [ "$tafel" = 1 ] && [ "$behalte" = 0 ]; then
    # die Zeilen der Tafel (zwischen "parameterTafel = {{" und "}};") aus diesem Baum
    rm -rf "$tafel_baum" && cp -r "$alt_baum" "$tafel_baum" && rm -rf "$tafel_baum/build"
    python3 - "$tafel_baum/run/schnell/sieb/Parameter.cpp" run/schnell/sieb/Parameter.cpp <<'PY'
import re, sys
ziel, quelle = sys.argv[1], sys.argv[2]
zeilen = re.search(r"parameterTafel = \{\{\n(.*?)\}\};", open(quelle).read(), re.S).group(1)
s = open(ziel).read()
s = re.sub(r"(std::array<TSiebParameter, )\d+(> parameterTafel = \{\{\n).*?(\}\};)",
           lambda m: m.group(1) + str(zeilen.count("{")) + m.group(2) + zeilen + m.group(3), s, flags=re.S)
open(ziel, "w").write(s)
PY
    (cd "$tafel_baum" && cmake --preset bench >/dev/null && cmake --build --preset bench -j3 --target SiebBench) \
        >"$arbeit/bau_alt_tafel.log" 2>&1 || { cat "$arbeit/bau_alt_tafel.log" >&2; exit 2; }
fi
if [ "$tafel" = 1 ]; then
    alt_tafel="$tafel_baum/build/bench/bench/SiebBench"
    wer_alle="alt alt_tafel neu"
fi

echo "neu: $(git rev-parse --short HEAD), alt: $revision ($(git rev-parse --short "$revision")), $(date -u +%F), $(nproc) Kerne, Last $(cut -d' ' -f1 /proc/loadavg)"
for t in $threads; do
    for z in $ziffern; do
        for wer in $wer_alle; do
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
