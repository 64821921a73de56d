#!/usr/bin/env bash
# Alle Exponenten mit und ohne die Tabelle bekannter Zerlegungen, neben gp: 2^e − 1 für e = VON … BIS,
# je Exponent primzahltest `--teiler -e E` (schnell, alle Kerne, die Tabelle mit jedem Faktor im Lauf
# bewiesen), dasselbe mit `--ohne-tabelle` und gp (`isprime` bzw. `vecmin(factor(n)[,1])`), ganze
# Prozesse nacheinander, je ein Lauf. Grenzen: GRENZE_S für beide Läufe von primzahltest; gp bekommt
# das GP_FAKTOR-fache der Zeit von primzahltest ohne Tabelle (mindestens 1 s, höchstens GRENZE_S; die
# ganze Grenze, wo primzahltest ohne Tabelle nicht antwortet), wie in bench/exponenten_vergleich.sh.
# Jede Antwort mit Tabelle wird gegen die ohne Tabelle und gegen gp geprüft, wo diese antworten, und
# muss vom Hinweis "aus der Tabelle" begleitet sein (ab e = 82; darunter rechnet schnell selbst).
# Schreibt je Exponent eine Zeile nach bench/tabelle.csv, die Zusammenfassung nach stdout und
# bench/TABELLE.md.
#
# Aufruf: bench/tabelle_vergleich.sh
# Umgebung: BAU=Bauverzeichnis (voreingestellt build/schnell-bench, Release, wird gebaut);
#           GRENZE_S (voreingestellt 10); VON, BIS (voreingestellt 1, 999); GP_FAKTOR (voreingestellt 3);
#           CSV (voreingestellt bench/tabelle.csv); NUR_ZUSAMMENFASSUNG=1: nur die Zusammenfassung.
set -euo pipefail
cd "$(dirname "$0")/.."
bau=${BAU:-build/schnell-bench}
grenze_s=${GRENZE_S:-10}
von=${VON:-1}
bis=${BIS:-999}
gp_faktor=${GP_FAKTOR:-3}
csv=${CSV:-bench/tabelle.csv}

# shellcheck source=bench/gemeinsam.sh
source bench/gemeinsam.sh
pruefe_werkzeuge gp python3
baue_primzahltest "$bau"

arbeit=$(mktemp -d)
trap 'rm -rf "$arbeit"' EXIT


# Die Antwort eines Laufs von primzahltest: P (prim), der Teiler, 1 (ohne Teiler) oder "-".
antwort_pt() {
    local t=$1 a
    if [ "$t" = "-" ]; then echo "-"; return; fi
    a=$(cat "$arbeit/aus.txt"); a=${a%% *}
    if [ "$(cat "$arbeit/status.txt")" = 0 ]; then a=P; elif [ -z "$a" ]; then a=1; fi
    echo "$a"
}

gp_fall() {
    printf 'default(parisizemax, 2^33);\nn = 2^%d - 1;\nprint(if(n > 1 && ispseudoprime(n), if(isprime(n), "P", "?"), if(n == 1, "1", vecmin(factor(n)[,1]))));\nquit\n' "$1" >"$arbeit/fall.gp"
}

[ -n "${NUR_ZUSAMMENFASSUNG:-}" ] ||
    echo "e,mit_tabelle_ms,ohne_tabelle_ms,gp_ms,gp_grenze_ms,mit_tabelle,hinweis,ohne_tabelle,gp" >"$csv"
for ((e = von; e <= bis && ${NUR_ZUSAMMENFASSUNG:-0} == 0; ++e)); do
    t_mit=$(lauf_ms "$grenze_s" "$pt" --teiler -e "$e")
    a_mit=$(antwort_pt "$t_mit")
    hinweis=0
    if grep -q "aus der Tabelle bekannter Zerlegungen\|Primzahl laut Tabelle bekannter Zerlegungen" "$arbeit/fehler.txt"; then hinweis=1; fi
    t_ohne=$(lauf_ms "$grenze_s" "$pt" --ohne-tabelle --teiler -e "$e")
    a_ohne=$(antwort_pt "$t_ohne")
    gp_fall "$e"
    if [ "$t_ohne" = "-" ]; then
        grenze_gp_ms=$((grenze_s * 1000))
    else
        grenze_gp_ms=$(awk -v t="$t_ohne" -v f="$gp_faktor" -v g="$grenze_s" \
            'BEGIN {x = t * f; if (x < 1000) x = 1000; if (x > g * 1000) x = g * 1000; printf "%d", x}')
    fi
    t_gp=$(lauf_ms "$(printf '%d.%03d' $((grenze_gp_ms / 1000)) $((grenze_gp_ms % 1000)))" gp -q -f "$arbeit/fall.gp")
    a_gp="-"
    if [ "$t_gp" != "-" ]; then a_gp=$(grep -v '^ *\*\*\*' "$arbeit/aus.txt" | tail -1); fi
    echo "$e,$t_mit,$t_ohne,$t_gp,$grenze_gp_ms,$a_mit,$hinweis,$a_ohne,$a_gp" | tee -a "$csv" >&2
done

python3 - "$csv" "$grenze_s" "$gp_faktor" "$(nproc)" <<'PY' | tee bench/TABELLE.md
import csv, sys
pfad, grenze, faktor, kerne = sys.argv[1:5]
z = list(csv.DictReader(open(pfad)))
mit = [r for r in z if r["mit_tabelle_ms"] != "-"]
ohne = [r for r in z if r["ohne_tabelle_ms"] != "-"]
gp = [r for r in z if r["gp_ms"] != "-"]
def verschieden(a, b):
    return [r for r in z if r[a] != "-" and r[b] != "-" and r[a] != r[b]]
ohne_hinweis = [r for r in z if int(r["e"]) >= 82 and r["hinweis"] != "1"]
print("# 2^e − 1 mit und ohne die Tabelle bekannter Zerlegungen, neben gp")
print()
print(f"`bench/tabelle_vergleich.sh`: e = {z[0]['e']} … {z[-1]['e']}, ganze Prozesse nacheinander, je ein Lauf,")
print(f"{kerne} Kerne, Grenze {grenze} s; primzahltest `--teiler -e E` mit der Tabelle (jeder Faktor im Lauf")
print(f"bewiesen) und mit `--ohne-tabelle`; gp `isprime` bzw. `vecmin(factor(n)[,1])` mit dem {faktor}-fachen")
print("der Zeit ohne Tabelle als Grenze (mindestens 1 s, die volle Grenze, wo primzahltest ohne Tabelle nicht")
print(f"antwortet). Jede Zeile in {pfad}.")
print()
print(f"- Antworten binnen {grenze} s: mit Tabelle {len(mit)}, ohne Tabelle {len(ohne)}, gp {len(gp)} (von {len(z)})")
for a, b in (("mit_tabelle", "ohne_tabelle"), ("mit_tabelle", "gp"), ("ohne_tabelle", "gp")):
    v = verschieden(a, b)
    print(f"- verschieden {a.replace('_', ' ')} / {b.replace('_', ' ')}: {len(v)}"
          + (" (e = " + ", ".join(r["e"] for r in v) + ")" if v else ""))
print(f"- ab e = 82 ohne den Hinweis „aus der Tabelle“: {len(ohne_hinweis)}"
      + (" (e = " + ", ".join(r["e"] for r in ohne_hinweis) + ")" if ohne_hinweis else ""))
def ms(x):
    return f"{x} ms" if x != "-" else f"> {grenze} s"
if mit:
    summe = sum(float(r["mit_tabelle_ms"]) for r in mit)
    print(f"- Summe mit Tabelle: {summe / 1000:.2f} s; über 1 s: {sum(float(r['mit_tabelle_ms']) > 1000 for r in mit)}, "
          f"über 2 s: {sum(float(r['mit_tabelle_ms']) > 2000 for r in mit)}")
    e523 = [r for r in z if r["e"] == "523"]
    if e523:
        r = e523[0]
        print(f"- 2^523 − 1: mit Tabelle {r['mit_tabelle_ms']} ms, ohne Tabelle {ms(r['ohne_tabelle_ms'])}, gp {ms(r['gp_ms'])}")
keiner = [r["e"] for r in z if r["ohne_tabelle_ms"] == "-" and r["gp_ms"] == "-"]
print(f"- ohne Tabelle und gp beide nicht binnen {grenze} s: {len(keiner)}" + (" (e = " + ", ".join(keiner) + ")" if keiner else ""))
print()
print("Die langsamsten mit Tabelle:")
print()
print("| e | mit Tabelle | ohne Tabelle | gp |")
print("|---:|---:|---:|---:|")
for r in sorted(mit, key=lambda r: -float(r["mit_tabelle_ms"]))[:12]:
    g = ms(r["gp_ms"]) if r["gp_ms"] != "-" else f"> {int(r['gp_grenze_ms']) / 1000:g} s"
    print(f"| {r['e']} | {r['mit_tabelle_ms']} ms | {ms(r['ohne_tabelle_ms'])} | {g} |")
PY
