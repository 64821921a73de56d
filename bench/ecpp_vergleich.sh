#!/usr/bin/env bash
# Der Beweis mit Zertifikat als ganzer Prozess gegen PARI/GP, in einem Lauf auf denselben Kernen:
# zufällige Primzahlen (feste Saat, zur Laufzeit von gp erzeugt) von 100 bis 2.000 Ziffern,
# `primzahltest --zertifikat DATEI N` (Beweis und Zertifikat) gegen gp `isprime(N)` und `primecert(N)`,
# je auf zwei Kernen (taskset, zwei Threads) und auf allen Threads; dazu die eigene Prüfung des
# Zertifikats (`--pruefe-zertifikat`) und ob gp es mit primecertisvalid annimmt. Bei SKALIERUNG Ziffern
# unser Beweis auf 1, 2, 4, 8 Kernen (taskset, so viele Threads) und auf allen. Wandzeit in Sekunden,
# unter einer Sekunde der Median aus drei Läufen. Überschreitet ein Befehl die Grenze, fallen seine
# längeren Zahlen weg ("-"). Schreibt die Tabellen nach stdout und zwischen die Marken in bench/ECPP.md.
#
# Aufruf: bench/ecpp_vergleich.sh
# Umgebung: ZIFFERN="100 200 …" (voreingestellt 100 200 300 500 700 1000 1500 2000);
#           GRENZE_S=Sekunden je Befehl und Zahl (voreingestellt 900);
#           SKALIERUNG=Ziffern der Messung über die Threads (voreingestellt 1000, leer: keine);
#           KERNE="a,b" die zwei Kerne (voreingestellt die ersten zwei der Affinitätsmaske);
#           PT=Pfad zu primzahltest (sonst gebaut in BAU, voreingestellt build/schnell-bench, Release);
#           SAAT=Saat für gp (voreingestellt 20270101).
set -euo pipefail
cd "$(dirname "$0")/.."
ziffern_liste=${ZIFFERN:-100 200 300 500 700 1000 1500 2000}
grenze_s=${GRENZE_S:-900}
skalierung=${SKALIERUNG-1000}
saat=${SAAT:-20270101}

# shellcheck source=bench/gemeinsam.sh
source bench/gemeinsam.sh
pruefe_werkzeuge gp python3 taskset
if [ -n "${PT:-}" ]; then pt=$PT; else baue_primzahltest "${BAU:-build/schnell-bench}"; fi

arbeit=$(mktemp -d)
trap 'rm -rf "$arbeit"' EXIT

# Die erlaubten Kerne (Affinitätsmaske) als Liste.
mapfile -t kerne < <(python3 -c 'import os; print("\n".join(map(str, sorted(os.sched_getaffinity(0)))))')
alle=${#kerne[@]}
zwei=${KERNE:-${kerne[0]},${kerne[1]}}
kerne_bis() { local k=$1; local IFS=,; echo "${kerne[*]:0:$k}"; }

# Wandzeit in Sekunden (drei Läufe und der Median, wenn der erste unter einer Sekunde blieb); "-" nach
# der Grenze. Prüft den Status 0.
sekunden() {
    local ms
    ms=$(lauf_ms "$grenze_s" "$@")
    if [ "$ms" = "-" ]; then echo "-"; return; fi
    if [ "$(cat "$arbeit/status.txt")" != 0 ]; then
        echo "Fehler: $* endete mit $(cat "$arbeit/status.txt"): $(head -c 300 "$arbeit/fehler.txt")" >&2
        echo "Fehler"
        return
    fi
    if awk -v m="$ms" 'BEGIN { exit !(m < 1000) }'; then
        local b c
        b=$(lauf_ms "$grenze_s" "$@")
        c=$(lauf_ms "$grenze_s" "$@")
        ms=$(printf '%s\n%s\n%s\n' "$ms" "$b" "$c" | sort -g | sed -n 2p)
    fi
    awk -v m="$ms" 'BEGIN { printf "%.3f", m / 1000 }'
}

verhaeltnis() { # a / b mit zwei Stellen, "-" wenn eines fehlt
    if ! [[ "$1" =~ ^[0-9.]+$ && "$2" =~ ^[0-9.]+$ ]]; then echo "-"; else awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; fi
}

# gp mit großem Stapel über -s: default(parisizemax, …) ließ den gemessenen Prozess vor der Rechnung enden
# (gp rechnete in einem anderen weiter), die Zeiten stimmten dann nicht.
gp_skript() { # $1 Threads (0: gp's Voreinstellung, alle), $2 Ausdruck: ein Skript für gp -q -f -s …
    if [ "$1" != 0 ]; then printf 'default(nbthreads, %s);\n' "$1"; fi
    printf 'if(!(%s), error("nicht bewiesen"));\nquit\n' "$2"
}

# Die Zahlen: je Länge eine zufällige Primzahl aus der Saat.
for z in $ziffern_liste; do
    echo "setrand($saat + $z); print(randomprime([10^($z-1), 10^$z]));" | gp -q -f >"$arbeit/p$z.txt"
done

declare -A aus # Befehl, der die Grenze überschritt: seine längeren Zahlen fallen weg
messe() { # $1 Name der Variablen für das Ergebnis, $2 Schlüssel des Befehls, Rest der Befehl
    local ziel=$1 schluessel=$2 messwert
    shift 2
    if [ -n "${aus[$schluessel]:-}" ]; then printf -v "$ziel" '%s' "-"; return; fi
    messwert=$(sekunden "$@")
    if [ "$messwert" = "-" ]; then aus[$schluessel]=1; fi
    printf -v "$ziel" '%s' "$messwert"
}

tabelle="$arbeit/tabelle.md"
{
    echo "Lauf $(date -u '+%Y-%m-%d %H:%M') UTC, $(nproc) Threads in der Maske ($alle nutzbar), Last $(cut -d' ' -f1-3 /proc/loadavg);"
    echo "zwei Kerne: taskset -c $zwei, zwei Threads je Programm; alle: ohne taskset. Sekunden Wandzeit je ganzem Prozess."
    echo
    echo "| Ziffern | unser Beweis + Zertifikat, 2 Kerne | gp isprime, 2 Kerne | gp primecert, 2 Kerne | isprime / unser (2) | primecert / unser (2) | unser Beweis + Zertifikat, alle | gp isprime, alle | gp primecert, alle | isprime / unser (alle) | primecert / unser (alle) | Prüfung (alle) | Prüfung / Beweis | gp nimmt an |"
    echo "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|:-:|"
} >"$tabelle"
for z in $ziffern_liste; do
    n=$(cat "$arbeit/p$z.txt")
    gp_skript 2 "isprime($n)" >"$arbeit/gp_isprime2.gp"
    gp_skript 2 "primecert($n)" >"$arbeit/gp_cert2.gp"
    gp_skript 0 "isprime($n)" >"$arbeit/gp_isprime.gp"
    gp_skript 0 "primecert($n)" >"$arbeit/gp_cert.gp"
    zert="$arbeit/z$z.gp"
    messe u2 unser2 taskset -c "$zwei" "$pt" --leise --threads 2 --zertifikat "$zert" "$n"
    messe i2 isprime2 taskset -c "$zwei" gp -q -f -s 4000000000 "$arbeit/gp_isprime2.gp"
    messe c2 cert2 taskset -c "$zwei" gp -q -f -s 4000000000 "$arbeit/gp_cert2.gp"
    messe ua unser "$pt" --leise --zertifikat "$zert" "$n"
    messe ia isprime gp -q -f -s 4000000000 "$arbeit/gp_isprime.gp"
    messe ca cert gp -q -f -s 4000000000 "$arbeit/gp_cert.gp"
    pa="-"
    gpja="-"
    if [ "$ua" != "-" ] && [ -s "$zert" ]; then
        pa=$(sekunden "$pt" --pruefe-zertifikat "$zert")
        gpja=$(echo "print(primecertisvalid(read(\"$zert\")));" | gp -q -f -s 4000000000 2>/dev/null | tail -1)
    fi
    zeile="| $z | $u2 | $i2 | $c2 | $(verhaeltnis "$i2" "$u2") | $(verhaeltnis "$c2" "$u2") | $ua | $ia | $ca | $(verhaeltnis "$ia" "$ua") | $(verhaeltnis "$ca" "$ua") | $pa | $(verhaeltnis "$pa" "$ua") | $gpja |"
    echo "$zeile" >>"$tabelle"
    echo "$zeile" >&2
    rm -f "$zert"
done

if [ -n "$skalierung" ]; then
    n=$(echo "setrand($saat + $skalierung); print(randomprime([10^($skalierung-1), 10^$skalierung]));" | gp -q -f)
    {
        echo
        echo "Unser Beweis mit Zertifikat bei $skalierung Ziffern über die Threads (taskset auf die ersten k Kerne, k Threads):"
        echo
        echo "| Threads | Sekunden | gegen 1 Thread |"
        echo "|---:|---:|---:|"
    } >>"$tabelle"
    eins="-"
    for k in 1 2 4 8 "$alle"; do
        [ "$k" -gt "$alle" ] && continue
        messe sk "skal$k" taskset -c "$(kerne_bis "$k")" "$pt" --leise --threads "$k" --zertifikat "$arbeit/s.gp" "$n"
        [ "$k" = 1 ] && eins=$sk
        echo "| $k | $sk | $(verhaeltnis "$eins" "$sk") |" >>"$tabelle"
        echo "Skalierung $k Threads: $sk s" >&2
    done
fi

cat "$tabelle"
# Zwischen die Marken in bench/ECPP.md.
python3 - "$tabelle" bench/ECPP.md <<'PY'
import sys
tabelle, ziel = open(sys.argv[1]).read(), sys.argv[2]
text = open(ziel).read()
anfang, ende = "<!-- ecpp_vergleich: Anfang -->", "<!-- ecpp_vergleich: Ende -->"
if anfang in text and ende in text:
    text = text[: text.index(anfang) + len(anfang)] + "\n" + tabelle + text[text.index(ende) :]
else:
    text += "\n" + anfang + "\n" + tabelle + ende + "\n"
open(ziel, "w").write(text)
PY
