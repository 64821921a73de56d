#!/usr/bin/env bash
# Vergleich des Verfahrens Schnell mit GNU coreutils `factor` und PARI/GP, ganze Prozesse, in einem Lauf:
# Wandzeit je Aufruf als Median über mehrere Läufe (hyperfine, sonst eine Schleife mit date +%s%N).
# Schreibt die Tabelle nach stdout und nach bench/SCHNELL.md.
#
# Aufruf: bench/schnell_vergleich.sh [LÄUFE]      (voreingestellt 15)
# Umgebung: BAU=Bauverzeichnis (voreingestellt build/schnell-bench, Release, wird gebaut);
#           GRENZE_S=Sekunden, nach denen ein Aufruf abgebrochen wird (voreingestellt 60).
set -euo pipefail
cd "$(dirname "$0")/.."
wurzel=$(pwd)
laeufe=${1:-15}
bau=${BAU:-build/schnell-bench}

for werkzeug in factor gp python3; do
    command -v "$werkzeug" >/dev/null || { echo "$werkzeug fehlt (tools/einrichten.sh --alles)" >&2; exit 2; }
done

cmake -S . -B "$bau" -DCMAKE_BUILD_TYPE=Release -DPRIMZAHLTEST_TESTS=OFF -DPRIMZAHLTEST_FENSTER=OFF >/dev/null
cmake --build "$bau" -j4 --target primzahltest >"$bau/bau.log" 2>&1 || { cat "$bau/bau.log" >&2; exit 2; }
pt="$wurzel/$bau/cli/primzahltest"

arbeit=$(mktemp -d)
trap 'rm -rf "$arbeit"' EXIT

# Name | Eingabe für primzahltest | Ausdruck für gp | Dezimalzahl für factor | prim?
faelle=(
    "2^61 − 1|-e 61|2^61-1|2305843009213693951|ja"
    "2^67 − 1|-e 67|2^67-1|147573952589676412927|nein"
    "2^89 − 1|-e 89|2^89-1|618970019642690137449562111|ja"
    "2^101 − 1|-e 101|2^101-1|2535301200456458802993406410751|nein"
    "2^127 − 1|-e 127|2^127-1|170141183460469231731687303715884105727|ja"
    "2^521 − 1|-e 521|2^521-1|$(echo '2^521-1' | gp -q -f)|ja"
    "2^607 − 1|-e 607|2^607-1|$(echo '2^607-1' | gp -q -f)|ja"
    "24 Ziffern, 456789012353 · 876543210997|400395307636046918445941|400395307636046918445941|400395307636046918445941|nein"
    "20-stellige Primzahl|12345678901234567891|12345678901234567891|12345678901234567891|ja"
)

# Median der Wandzeit eines Befehls (Argumente) in Millisekunden, oder ">GRENZE" (in ms), wenn ein
# erster Probelauf länger als die Grenze dauert (dann abgebrochen). Befehle über einer Sekunde laufen
# nur dreimal. Der Rückgabewert zählt nicht (primzahltest gibt 1 für „keine Primzahl!“).
grenze_s=${GRENZE_S:-60}
median_ms() {
    local a b probe_ms n="$laeufe"
    a=$(date +%s%N)
    timeout "$grenze_s" "$@" >/dev/null 2>&1 && true
    local status=$?
    b=$(date +%s%N)
    if [ "$status" -eq 124 ]; then echo ">$((grenze_s * 1000))"; return; fi
    probe_ms=$(( (b - a) / 1000000 ))
    [ "$probe_ms" -lt 1000 ] || n=3
    if command -v hyperfine >/dev/null; then
        hyperfine -N -i --warmup 1 --runs "$n" --export-json "$arbeit/h.json" -- "$(printf '%q ' "$@")" >/dev/null 2>&1 \
            || { echo "Befehl fehlgeschlagen: $*" >&2; return 1; }
        python3 -c 'import json,sys; print("%.2f" % (json.load(open(sys.argv[1]))["results"][0]["median"]*1000))' "$arbeit/h.json"
    else
        local zeiten=()
        for _ in $(seq "$n"); do
            a=$(date +%s%N); "$@" >/dev/null 2>&1 || true; b=$(date +%s%N)
            zeiten+=($(( (b - a) / 1000 )))
        done
        printf '%s\n' "${zeiten[@]}" | sort -n | python3 -c 'import sys; v=[int(x) for x in sys.stdin]; print("%.2f" % (v[len(v)//2]/1000))'
    fi
}

# Verhältnis peer / primzahltest; ">x" für einen abgebrochenen Peer.
verhaeltnis() {
    python3 -c '
import sys
p, t = sys.argv[1], float(sys.argv[2])
print(("> %.0f" % (float(p[1:]) / t)) if p.startswith(">") else ("%.1f" % (float(p) / t)))' "$1" "$2"
}
ms_text() { case "$1" in ">"*) echo "> $(( ${1#>} / 1000 )) s (abgebrochen)";; *) echo "$1 ms";; esac; }

kopf="| Zahl | primzahltest | factor | gp | factor / primzahltest | gp / primzahltest | Antwort |"
tabelle="$kopf"$'\n'"|---|---:|---:|---:|---:|---:|---|"
for fall in "${faelle[@]}"; do
    IFS='|' read -r name eingabe gpausdruck dezimal prim <<<"$fall"
    # Die Antwort prüfen: Urteil und kleinster Teiler wie bei factor.
    read -r -a args <<<"$eingabe"
    ausgabe=$("$pt" "${args[@]}" 2>/dev/null || true)
    urteil=$(printf '%s\n' "$ausgabe" | grep -E '^(keine )?Primzahl!$')
    erwartet="Primzahl!"
    [ "$prim" = ja ] || erwartet="keine Primzahl!"
    antwort="$urteil"
    if [ "$prim" = nein ]; then
        teiler=$(printf '%s\n' "$ausgabe" | sed -n '/^Teiler sind:$/,/^und$/p' | sed '1d;$d' | tr -d ' \n')
        kleinster=$(factor "$dezimal" | awk '{print $2}')
        antwort="$urteil D = $teiler"
        [ "$teiler" = "$kleinster" ] || antwort="FALSCH: D = $teiler, factor: $kleinster"
    fi
    [ "$urteil" = "$erwartet" ] || antwort="FALSCH: $urteil"

    if [ "$prim" = ja ]; then befehl="isprime($gpausdruck)"; else befehl="factor($gpausdruck)"; fi
    printf 'print(%s);\nquit\n' "$befehl" >"$arbeit/fall.gp"

    t_pt=$(median_ms "$pt" "${args[@]}")
    t_factor=$(median_ms factor "$dezimal")
    t_gp=$(median_ms gp -q -f "$arbeit/fall.gp")
    zeile="| $name | $(ms_text "$t_pt") | $(ms_text "$t_factor") | $(ms_text "$t_gp") (\`$befehl\`) | $(verhaeltnis "$t_factor" "$t_pt") | $(verhaeltnis "$t_gp" "$t_pt") | $antwort |"
    echo "$zeile" >&2
    tabelle+=$'\n'"$zeile"
done

# Der Boden: Prozessstart ohne Rechnung.
printf 'quit\n' >"$arbeit/leer.gp"
t_pt=$(median_ms "$pt" --help)
t_factor=$(median_ms factor 1)
t_gp=$(median_ms gp -q -f "$arbeit/leer.gp")
tabelle+=$'\n'"| Prozessstart (\`primzahltest --help\`, \`factor 1\`, gp mit \`quit\`) | $(ms_text "$t_pt") | $(ms_text "$t_factor") | $(ms_text "$t_gp") | $(verhaeltnis "$t_factor" "$t_pt") | $(verhaeltnis "$t_gp" "$t_pt") | |"

werkzeug=$(command -v hyperfine >/dev/null && echo "hyperfine -N -i, $laeufe Läufe (3 über einer Sekunde), einer zum Aufwärmen" || echo "Schleife mit date +%s%N, $laeufe Läufe")
werkzeug="$werkzeug; Abbruch nach $grenze_s s"
{
    echo "# Schnell gegen factor und PARI/GP"
    echo
    echo "Ganze Prozesse, Median der Wandzeit ($werkzeug), gemessen mit \`bench/schnell_vergleich.sh\` am $(date -u +%Y-%m-%d) auf"
    echo "$(lscpu | sed -n 's/^Model name: *//p' | head -1), $(nproc) Kerne; primzahltest mit dem voreingestellten Verfahren"
    echo "(schnell), Release-Bau. gp $(echo 'v=version(); print(v[1],".",v[2],".",v[3])' | gp -q -f 2>/dev/null) mit \`gp -q -f\`, $(echo 'default(nbthreads)' | gp -q -f 2>/dev/null) Threads; factor: $(factor --version | head -1)."
    echo "Verhältnis > 1: primzahltest ist schneller."
    echo
    echo "$tabelle"
    echo
    echo "Wege: 2^61 − 1 und die 20-stellige Primzahl entscheidet der Miller-Rabin-Test unter seiner Schranke"
    echo "(bewiesen). 2^67 − 1 und die 24-stellige Halbprimzahl liegen ebenfalls darunter (Urteil bewiesen); den"
    echo "Teiler von 2^67 − 1 findet p − 1 mit dem Faktor 2 · 67 (193707721 − 1 = 2^3 · 3^3 · 5 · 67 · 2677), die"
    echo "Halbprimzahl zerlegt ECM (Montgomery-Kurven nach Suyama; die ersten 48 Kurven allein, dann auf allen"
    echo "Threads). 2^89 − 1 bis 2^607 − 1 entscheidet der Lucas-Lehmer-Test; 2^101 − 1 ist danach zusammengesetzt,"
    echo "ECM findet 7432339208719, und beide Faktoren sind unter der Schranke bewiesen prim. Die letzte Zeile ist"
    echo "der Boden: so viel kostet der Prozess ohne Rechnung."
} >bench/SCHNELL.md
cat bench/SCHNELL.md
