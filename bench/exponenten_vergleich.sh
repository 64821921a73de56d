#!/usr/bin/env bash
# Alle Exponenten: 2^e − 1 für e = VON … BIS mit primzahltest (Verfahren schnell, alle Kerne, ohne die
# Tabelle bekannter Zerlegungen: hier rechnet es selbst; mit ihr misst bench/tabelle_vergleich.sh) und mit
# gp (`isprime` für Primzahlen, sonst `vecmin(factor(n)[,1])`, parisizemax = 2^33, alle Threads),
# ganze Prozesse nacheinander, je ein Lauf mit einer Grenze. gp bekommt das GP_FAKTOR-fache der Zeit von
# primzahltest (mindestens 1 s, höchstens die Grenze; die ganze Grenze, wo primzahltest nicht
# antwortet): ob gp schneller ist, zeigt sich so auch ohne seine volle Zeit, und der Lauf über alle
# Exponenten dauert keine Stunden. Jede Antwort von primzahltest wird gegen gp geprüft, wo gp antwortet. Schreibt je Exponent eine Zeile nach bench/exponenten.csv und die
# Zusammenfassung nach stdout und bench/EXPONENTEN.md.
#
# Aufruf: bench/exponenten_vergleich.sh
# Umgebung: BAU=Bauverzeichnis (voreingestellt build/schnell-bench, Release, wird gebaut);
#           GRENZE_S=Sekunden je Aufruf (voreingestellt 60); VON, BIS (voreingestellt 1, 999);
#           GP_FAKTOR (voreingestellt 3); CSV=Ausgabedatei (voreingestellt bench/exponenten.csv);
#           NUR_ZUSAMMENFASSUNG=1: nur die Zusammenfassung aus CSV neu schreiben.
set -euo pipefail
cd "$(dirname "$0")/.."
bau=${BAU:-build/schnell-bench}
grenze_s=${GRENZE_S:-60}
von=${VON:-1}
bis=${BIS:-999}
gp_faktor=${GP_FAKTOR:-3}

# shellcheck source=bench/gemeinsam.sh
source bench/gemeinsam.sh
pruefe_werkzeuge gp python3
baue_primzahltest "$bau"

arbeit=$(mktemp -d)
trap 'rm -rf "$arbeit"' EXIT


# Das gp-Programm für 2^e − 1 nach $arbeit/fall.gp.
gp_fall() {
    printf 'default(parisizemax, 2^33);\nn = 2^%d - 1;\nprint(if(n > 1 && ispseudoprime(n), if(isprime(n), "P", "?"), if(n == 1, "1", vecmin(factor(n)[,1]))));\nquit\n' "$1" >"$arbeit/fall.gp"
}

csv=${CSV:-bench/exponenten.csv}
# NUR_ZUSAMMENFASSUNG=1: keine Messung, nur die Zusammenfassung aus einer vorhandenen Datei.
[ -n "${NUR_ZUSAMMENFASSUNG:-}" ] || echo "e,primzahltest_ms,gp_ms,gp_grenze_ms,primzahltest,gp" >"$csv"
for ((e = von; e <= bis && ${NUR_ZUSAMMENFASSUNG:-0} == 0; ++e)); do
    t_pt=$(lauf_ms "$grenze_s" "$pt" --ohne-tabelle --teiler -e "$e")
    a_pt="-"
    if [ "$t_pt" != "-" ]; then
        # 0: Primzahl; sonst der Teiler vor dem Kofaktor, ohne Teiler (die Eins) "1"
        a_pt=$(cat "$arbeit/aus.txt"); a_pt=${a_pt%% *}
        if [ "$(cat "$arbeit/status.txt")" = 0 ]; then a_pt=P; elif [ -z "$a_pt" ]; then a_pt=1; fi
    fi
    gp_fall "$e"
    if [ "$t_pt" = "-" ]; then
        grenze_gp_ms=$((grenze_s * 1000))
    else
        grenze_gp_ms=$((${t_pt%.*} * gp_faktor))
        [ "$grenze_gp_ms" -ge 1000 ] || grenze_gp_ms=1000
        [ "$grenze_gp_ms" -le $((grenze_s * 1000)) ] || grenze_gp_ms=$((grenze_s * 1000))
    fi
    t_gp=$(lauf_ms "$(printf '%d.%03d' $((grenze_gp_ms / 1000)) $((grenze_gp_ms % 1000)))" gp -q -f "$arbeit/fall.gp")
    a_gp="-"
    if [ "$t_gp" != "-" ]; then a_gp=$(grep -v '^ *\*\*\*' "$arbeit/aus.txt" | tail -1); fi
    echo "$e,$t_pt,$t_gp,$grenze_gp_ms,$a_pt,$a_gp" | tee -a "$csv" >&2
done

# Nachmessen, wo es knapp ist (beide antworten, gp unter dem GP_FAKTOR-fachen): je Exponent beide mit
# hyperfine, Median aus 5 Läufen; die einzelnen Läufe oben streuen bei kurzen Prozessen.
knapp=${csv%.csv}-knapp.csv
if command -v hyperfine >/dev/null; then
    echo "e,primzahltest_ms,gp_ms" >"$knapp"
    for e in $(python3 -c '
import csv, sys
for z in csv.DictReader(open(sys.argv[1])):
    if z["primzahltest_ms"] != "-" and z["gp_ms"] != "-" and float(z["gp_ms"]) < int(sys.argv[2]) * float(z["primzahltest_ms"]):
        print(z["e"])' "$csv" "$gp_faktor"); do
        gp_fall "$e"
        hyperfine -N -i --warmup 1 --runs 5 --export-json "$arbeit/h.json" "$pt --ohne-tabelle --teiler -e $e" "gp -q -f $arbeit/fall.gp" >/dev/null 2>&1
        python3 -c 'import json, sys; r = json.load(open(sys.argv[1]))["results"]; print("%s,%.2f,%.2f" % (sys.argv[2], r[0]["median"] * 1000, r[1]["median"] * 1000))' "$arbeit/h.json" "$e" | tee -a "$knapp" >&2
    done
fi

python3 - "$csv" "$grenze_s" "$gp_faktor" "$knapp" <<'PY' | tee bench/EXPONENTEN.md
import csv, sys
import os
pfad, grenze, faktor, knapp_pfad = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
zeilen = list(csv.DictReader(open(pfad)))
von, bis = zeilen[0]["e"], zeilen[-1]["e"]
beide = [z for z in zeilen if z["primzahltest_ms"] != "-" and z["gp_ms"] != "-"]
# gp nach seiner Grenze abgebrochen: antwortet es überhaupt binnen der vollen Grenze, ist es dort
# langsamer als primzahltest (seine Grenze war ein Vielfaches von dessen Zeit)
nur_pt = [z for z in zeilen if z["primzahltest_ms"] != "-" and z["gp_ms"] == "-"]
nur_gp = [z for z in zeilen if z["primzahltest_ms"] == "-" and z["gp_ms"] != "-"]
keiner = [z for z in zeilen if z["primzahltest_ms"] == "-" and z["gp_ms"] == "-"]
falsch = [z for z in beide if z["primzahltest"] != z["gp"]]
langsamer = [z for z in beide if float(z["primzahltest_ms"]) > float(z["gp_ms"])]
summe_pt = sum(float(z["primzahltest_ms"]) for z in beide)
summe_gp = sum(float(z["gp_ms"]) for z in beide)
print("# 2^e − 1 für alle e gegen gp")
print()
print(f"`bench/exponenten_vergleich.sh`: e = {von} … {bis}, ganze Prozesse nacheinander, je ein Lauf, Grenze {grenze} s;")
print("primzahltest `--ohne-tabelle --teiler -e E` (schnell, alle Kerne), gp `isprime` bzw. `vecmin(factor(n)[,1])`, mit")
print(f"dem {faktor}-fachen der Zeit von primzahltest als Grenze (mindestens 1 s; die volle Grenze, wo")
print("primzahltest nicht antwortet).")
print(f"Jede Zeile in {pfad}.")
print()
print(f"- beide antworten: {len(beide)}, davon verschieden: {len(falsch)}"
      + (" (" + ", ".join(z["e"] for z in falsch) + ")" if falsch else ""))
print(f"- Summe der Zeiten, wo beide antworten: primzahltest {summe_pt / 1000:.2f} s, gp {summe_gp / 1000:.2f} s")
print(f"- gp nicht binnen seiner Grenze, primzahltest antwortet: {len(nur_pt)}"
      + (" (e = " + ", ".join(z["e"] for z in nur_pt) + ")" if 0 < len(nur_pt) <= 40 else "")
      + (" (darunter mit der vollen Grenze für gp: e = " + ", ".join(z["e"] for z in nur_pt if int(z["gp_grenze_ms"]) >= 60000) + ")"
         if len(nur_pt) > 40 and any(int(z["gp_grenze_ms"]) >= 60000 for z in nur_pt) else ""))
print(f"- nur gp antwortet: {len(nur_gp)}" + (" (e = " + ", ".join(z["e"] for z in nur_gp) + ")" if nur_gp else ""))
print(f"- keiner binnen {grenze} s: {len(keiner)}" + (" (e = " + ", ".join(z["e"] for z in keiner) + ")" if keiner else ""))
print(f"- primzahltest langsamer als gp: {len(langsamer)}")
if langsamer:
    print()
    print("| e | primzahltest | gp | Antwort |")
    print("|---:|---:|---:|---|")
    for z in langsamer:
        print(f"| {z['e']} | {z['primzahltest_ms']} ms | {z['gp_ms']} ms | {z['gp']} |")
if os.path.exists(knapp_pfad):
    k = list(csv.DictReader(open(knapp_pfad)))
    if k:
        k.sort(key=lambda z: float(z["gp_ms"]) / float(z["primzahltest_ms"]))
        langsamer_k = [z for z in k if float(z["primzahltest_ms"]) > float(z["gp_ms"])]
        print()
        print(f"Nachgemessen, wo gp unter dem {faktor}-fachen lag ({len(k)} Exponenten, hyperfine, Median aus 5, "
              f"{knapp_pfad}): primzahltest langsamer auf {len(langsamer_k)}"
              + (" (e = " + ", ".join(z["e"] for z in langsamer_k) + ")" if langsamer_k else "") + ". Die knappsten:")
        print()
        print("| e | primzahltest | gp | gp / primzahltest |")
        print("|---:|---:|---:|---:|")
        for z in k[:8]:
            print(f"| {z['e']} | {z['primzahltest_ms']} ms | {z['gp_ms']} ms | {float(z['gp_ms']) / float(z['primzahltest_ms']):.2f} |")
PY
