# Gemeinsames der Vergleichsskripte gegen gp (zum Einlesen mit `source`, aus der Wurzel des Projekts).

# Bricht mit 2 ab, wenn eines der Werkzeuge fehlt.
pruefe_werkzeuge() {
    local werkzeug
    for werkzeug in "$@"; do
        command -v "$werkzeug" >/dev/null || { echo "$werkzeug fehlt (tools/einrichten.sh --alles)" >&2; exit 2; }
    done
}

# Baut primzahltest ohne Tests und Fenster als Release in $1 und setzt pt auf die Binärdatei.
baue_primzahltest() {
    cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=Release -DPRIMZAHLTEST_TESTS=OFF -DPRIMZAHLTEST_FENSTER=OFF >/dev/null
    cmake --build "$1" -j4 --target primzahltest >"$1/bau.log" 2>&1 || { cat "$1/bau.log" >&2; exit 2; }
    pt="$(pwd)/$1/cli/primzahltest"
}

# Wandzeit eines Befehls in ms mit zwei Nachkommastellen; seine Ausgabe nach $arbeit/aus.txt, seine
# Fehlerausgabe nach $arbeit/fehler.txt, sein Status nach $arbeit/status.txt; "-" nach der Grenze (erstes
# Argument, Sekunden). Braucht $arbeit.
lauf_ms() {
    local a b status=0 grenze=$1
    shift
    a=$(date +%s%N)
    timeout "$grenze" "$@" >"$arbeit/aus.txt" 2>"$arbeit/fehler.txt" || status=$?
    b=$(date +%s%N)
    echo "$status" >"$arbeit/status.txt"
    if [ "$status" -eq 124 ]; then echo "-"; else awk -v d=$((b - a)) 'BEGIN {printf "%.2f", d / 1e6}'; fi
}
