#!/usr/bin/env bash
# Vergleich des Verfahrens Schnell (mit --ohne-tabelle: es rechnet selbst) mit PARI/GP (`gp -q`, isprime bzw. factor) und GNU coreutils
# `factor`, ganze Prozesse, in einem Lauf: Wandzeit je Aufruf als Median über mehrere Läufe
# (hyperfine). Schwere Lasten aus jeder Klasse: Primzahlen von 30 bis 300 Ziffern (zufällig und mit
# schwerem n − 1), ausgewogene Halbprimzahlen von 30 bis 70 Ziffern, ein kleiner Faktor neben einem
# großen, Potenzen, 2^e − 1 mit großem kleinstem Teiler. Die Zahlen erzeugt gp aus einer festen Saat.
# Jede Antwort von primzahltest wird gegen gp geprüft (Urteil und kleinster Teiler D).
# Schreibt die Tabelle nach stdout und nach bench/SCHNELL.md.
#
# Aufruf: bench/schnell_vergleich.sh [LÄUFE]      (voreingestellt 5; über einer Sekunde 3)
# Umgebung: BAU=Bauverzeichnis (voreingestellt build/schnell-bench, Release, wird gebaut);
#           GRENZE_S=Sekunden, nach denen ein Aufruf abgebrochen wird (voreingestellt 60);
#           FACTOR_GRENZE_S=dasselbe nur für factor (voreingestellt GRENZE_S; factor scheitert an
#           langen Zahlen mit großen Faktoren, eine kürzere Grenze spart dort Zeit);
#           NUR=Muster: nur die Lasten, deren Name es enthält (grep -E);
#           VORHER=Pfad zu einem anderen primzahltest (etwa dem Stand vor einem Umbau): misst ihn in
#           derselben Runde mit und fügt die Spalten "vorher" und "vorher / primzahltest" an.
set -euo pipefail
cd "$(dirname "$0")/.."
laeufe=${1:-5}
bau=${BAU:-build/schnell-bench}
grenze_s=${GRENZE_S:-60}
factor_grenze_s=${FACTOR_GRENZE_S:-$grenze_s}
nur=${NUR:-}
vorher=${VORHER:-}

# shellcheck source=bench/gemeinsam.sh
source bench/gemeinsam.sh
pruefe_werkzeuge factor gp python3 hyperfine
baue_primzahltest "$bau"

arbeit=$(mktemp -d)
trap 'rm -rf "$arbeit"' EXIT

# gp mit großem Stapel: mit dem voreingestellten läuft factor bei 2^227 − 1, 2^257 − 1 und 2^263 − 1 über.
gp_kopf='default(parisizemax, 2^33);'

# Die Lasten: je Zeile "Name|Argument für primzahltest|Zahl dezimal|gp-Ausdruck|prim (1/0)".
cat >"$arbeit/lasten.gp" <<'GP'
setrand(20261230);
zeile(name, arg, n, ausdruck, prim) = print(name, "|", arg, "|", n, "|", ausdruck, "|", prim);
zufallsprim(z) = randomprime([10^(z-1), 10^z]);
{foreach([30, 50, 100, 200, 300], z, my(p = zufallsprim(z));
  zeile(Str("Primzahl, ", z, " Ziffern"), p, p, p, 1));}
{foreach([49, 100], z,
  my(q = randomprime([10^(z\2-1), 10^(z\2)]), r = randomprime([10^(z\2-1), 10^(z\2)]), k = 1);
  while(!isprime(2*k*q*r + 1), k++); my(p = 2*k*q*r + 1);
  zeile(Str("Primzahl, ", #digits(p), " Ziffern, n − 1 = ", 2*k, " · q · r"), p, p, p, 1));}
{foreach([30, 40, 50, 60, 66, 70], z,
  my(p = zufallsprim(z\2), q = zufallsprim(z - z\2)); my(n = p*q);
  zeile(Str("Halbprimzahl, ", #digits(n), " Ziffern (", z\2, " · ", z - z\2, ")"), n, n, n, 0));}
{my(p = zufallsprim(22), q = zufallsprim(80)); zeile("22-stelliger Faktor mal 80-stellige Primzahl", p*q, p*q, p*q, 0);}
{my(p = zufallsprim(30)); zeile("Quadrat einer 30-stelligen Primzahl", p^2, p^2, p^2, 0);}
chernick(a) = my(k = a); while(!(isprime(6*k+1) && isprime(12*k+1) && isprime(18*k+1)), k++); (6*k+1)*(12*k+1)*(18*k+1);
{foreach([9, 15], z, my(n = chernick(10^z));
  zeile(Str("Carmichael-Zahl (6k + 1)(12k + 1)(18k + 1), ", #digits(n), " Ziffern"), n, n, n, 0));}
{my(p = zufallsprim(40)); zeile("Kubus einer 40-stelligen Primzahl", p^3, p^3, p^3, 0);}
{foreach([137, 149, 227, 257, 263, 503], e, zeile(Str("2^", e, " − 1"), Str("-e ", e), 2^e-1, Str("2^", e, "-1"), 0));}
{foreach([521, 607], e, zeile(Str("2^", e, " − 1"), Str("-e ", e), 2^e-1, Str("2^", e, "-1"), 1));}
GP
gp -q -f <"$arbeit/lasten.gp" >"$arbeit/lasten.txt"
[ -s "$arbeit/lasten.txt" ] || { echo "gp erzeugte keine Lasten" >&2; exit 2; }

# Median der Wandzeit eines Befehls in Millisekunden, oder ">GRENZE" (in ms), wenn ein erster
# Probelauf länger als die Grenze dauert (dann abgebrochen). Die Ausgabe des Probelaufs liegt danach in
# $arbeit/aus.txt. Befehle über einer Sekunde laufen dreimal. Der Rückgabewert zählt nicht
# (primzahltest gibt 1 für „keine Primzahl!“).
median_ms() {
    local a b probe_ms n="$laeufe" status=0 grenze="$grenze_s"
    [ "$1" != factor ] || grenze="$factor_grenze_s"
    a=$(date +%s%N)
    timeout "$grenze" "$@" >"$arbeit/aus.txt" 2>/dev/null || status=$?
    b=$(date +%s%N)
    if [ "$status" -eq 124 ]; then echo ">$((grenze * 1000))"; return; fi
    probe_ms=$(( (b - a) / 1000000 ))
    [ "$probe_ms" -lt 1000 ] || n=3
    hyperfine -N -i --warmup 1 --runs "$n" --export-json "$arbeit/h.json" -- "$(printf '%q ' "$@")" >/dev/null 2>&1 \
        || { echo "Befehl fehlgeschlagen: $*" >&2; echo "?"; return; }
    python3 -c 'import json,sys; print("%.2f" % (json.load(open(sys.argv[1]))["results"][0]["median"]*1000))' "$arbeit/h.json"
}

# Verhältnis peer / primzahltest; "> x" für einen abgebrochenen Peer.
verhaeltnis() {
    python3 -c '
import sys
p, t = sys.argv[1], sys.argv[2]
if t.startswith(">") or t == "?" or p == "?": print("–")
elif p.startswith(">"): print("> %.0f" % (float(p[1:]) / float(t)))
else: print("%.2f" % (float(p) / float(t)))' "$1" "$2"
}
zeit_text() {
    case "$1" in
        ">"*) echo "> $(( ${1#>} / 1000 )) s";;
        "?") echo "Fehler";;
        *) python3 -c 'import sys; v=float(sys.argv[1]); print("%.1f ms" % v if v < 1000 else "%.2f s" % (v/1000))' "$1";;
    esac
}

kopf="| Last | primzahltest | gp | factor | gp / primzahltest | factor / primzahltest | Antwort |"
trenner="|---|---:|---:|---:|---:|---:|---|"
if [ -n "$vorher" ]; then
    kopf+=" vorher | vorher / primzahltest |"
    trenner+="---:|---:|"
fi
tabelle="$kopf"$'\n'"$trenner"
langsamer=()
while IFS='|' read -r name arg dezimal ausdruck prim; do
    [ -z "$nur" ] || printf '%s\n' "$name" | grep -Eq -- "$nur" || continue
    read -r -a args <<<"$arg"

    # gp: isprime für Primzahlen, sonst der kleinste Primfaktor aus factor (dieselbe Rechnung).
    if [ "$prim" = 1 ]; then befehl="isprime($ausdruck)"; else befehl="vecmin(factor($ausdruck)[,1])"; fi
    printf '%s\nprint(%s);\nquit\n' "$gp_kopf" "$befehl" >"$arbeit/fall.gp"
    t_gp=$(median_ms gp -q -f "$arbeit/fall.gp")
    gp_antwort=$(grep -v '^ *\*\*\*' "$arbeit/aus.txt" | tail -1 || true)
    t_factor=$(median_ms factor "$dezimal")
    t_pt=$(median_ms "$pt" --ohne-tabelle "${args[@]}")

    # Die Antwort von primzahltest (aus seinem Probelauf) gegen gp.
    if [[ "$t_pt" == ">"* ]]; then
        antwort="keine Antwort binnen $grenze_s s"
    else
        urteil=$(grep -E '^(keine )?Primzahl!$' "$arbeit/aus.txt" || true)
        teiler=$(sed -n '/^Teiler sind:$/,/^und$/p' "$arbeit/aus.txt" | sed '1d;$d' | tr -d ' \n')
        if [ "$prim" = 1 ]; then
            antwort="$urteil"
            [ "$urteil" = "Primzahl!" ] || antwort="FALSCH: $urteil"
        else
            antwort="D = $teiler"
            [ "$urteil" = "keine Primzahl!" ] || antwort="FALSCH: $urteil"
            if [[ "$t_gp" != ">"* ]] && [ "$teiler" != "$gp_antwort" ]; then
                antwort="FALSCH: D = $teiler, gp: $gp_antwort"
            fi
        fi
    fi
    v_gp=$(verhaeltnis "$t_gp" "$t_pt")
    zeile="| $name | $(zeit_text "$t_pt") | $(zeit_text "$t_gp") | $(zeit_text "$t_factor") | $v_gp | $(verhaeltnis "$t_factor" "$t_pt") | $antwort |"
    if [ -n "$vorher" ]; then
        t_vorher=$(median_ms "$vorher" "${args[@]}")
        zeile+=" $(zeit_text "$t_vorher") | $(verhaeltnis "$t_vorher" "$t_pt") |"
    fi
    echo "$zeile" >&2
    tabelle+=$'\n'"$zeile"
    if python3 -c 'import sys; v=sys.argv[1]; sys.exit(0 if v != "–" and not v.startswith(">") and float(v) < 1 else 1)' "$v_gp"; then
        langsamer+=("$name")
    fi
done <"$arbeit/lasten.txt"

# Der Boden: Prozessstart ohne Rechnung.
printf 'quit\n' >"$arbeit/leer.gp"
t_pt=$(median_ms "$pt" --help)
t_gp=$(median_ms gp -q -f "$arbeit/leer.gp")
t_factor=$(median_ms factor 1)
tabelle+=$'\n'"| Prozessstart (\`primzahltest --help\`, gp mit \`quit\`, \`factor 1\`) | $(zeit_text "$t_pt") | $(zeit_text "$t_gp") | $(zeit_text "$t_factor") | $(verhaeltnis "$t_gp" "$t_pt") | $(verhaeltnis "$t_factor" "$t_pt") | |"

{
    echo "# Schnell gegen PARI/GP und factor"
    echo
    echo "Ganze Prozesse, Median der Wandzeit (hyperfine -N -i, $laeufe Läufe, 3 über einer Sekunde, einer zum"
    echo "Aufwärmen; ein Aufruf über $grenze_s s, factor über $factor_grenze_s s, wird abgebrochen), gemessen mit"
    echo "\`bench/schnell_vergleich.sh\` am"
    echo "$(date -u +%Y-%m-%d) auf $(lscpu | sed -n 's/^Model name: *//p' | head -1), $(nproc) Kerne (mit anderen Lasten geteilt)."
    echo "primzahltest: voreingestelltes Verfahren (schnell), alle Kerne, Release-Bau. gp $(echo 'v=version(); print(v[1],".",v[2],".",v[3])' | gp -q -f 2>/dev/null)"
    echo "mit \`gp -q -f\`, parisizemax = 2^33, $(echo 'default(nbthreads)' | gp -q -f 2>/dev/null) Threads, \`isprime\` bzw. \`vecmin(factor(n)[,1])\`;"
    echo "$(factor --version | head -1). Verhältnis > 1: primzahltest ist schneller. Jede Antwort ist gegen gp geprüft."
    echo
    echo "$tabelle"
    echo
    if [ "${#langsamer[@]}" -gt 0 ]; then
        echo "Langsamer als gp: $(IFS=';'; echo "${langsamer[*]}" | sed 's/;/; /g')."
    else
        echo "Auf keiner Last langsamer als gp."
    fi
} >bench/SCHNELL.md
cat bench/SCHNELL.md
