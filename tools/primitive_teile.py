#!/usr/bin/env python3
"""Bildet aus den vollständigen Zerlegungen von 2^e − 1 (eine Zeile "e: p1 p2 …" je e) die Datei
data/zerlegungen-2hoch-e-minus-1.txt: je d die Primfaktoren des primitiven Teils Φ_d(2), jeder
Primfaktor also nur einmal über alle d. 2^e − 1 ist das Produkt der Φ_d(2) über alle d | e.

Aufruf: python3 tools/primitive_teile.py QUELLE > data/zerlegungen-2hoch-e-minus-1.txt
Prüft unterwegs, dass jede Zeile der Quelle genau 2^e − 1 ergibt und jedes Φ_d(2) genau aufgeht;
die Primalität prüft erst das Programm selbst, in jedem Lauf."""
import sys

def moebius(n):
    m, p = 1, 2
    while p * p <= n:
        if n % p == 0:
            n //= p
            if n % p == 0:
                return 0
            m = -m
        p += 1
    return -m if n > 1 else m

def phi2(d):
    zaehler, nenner = 1, 1
    for k in range(1, d + 1):
        if d % k == 0:
            mu = moebius(d // k)
            if mu == 1:
                zaehler *= (1 << k) - 1
            elif mu == -1:
                nenner *= (1 << k) - 1
    assert zaehler % nenner == 0
    return zaehler // nenner

zerlegung = {}
for zeile in open(sys.argv[1], encoding="utf-8"):
    zeile = zeile.strip()
    if not zeile or zeile.startswith("#"):
        continue
    e, faktoren = zeile.split(":")
    e = int(e)
    faktoren = [int(p) for p in faktoren.split()]
    produkt = 1
    for p in faktoren:
        produkt *= p
    assert produkt == (1 << e) - 1, e
    zerlegung[e] = faktoren
assert sorted(zerlegung) == list(range(2, 1000))

print("# Primfaktoren der primitiven Teile Φ_d(2) von 2^d − 1 für d = 2 … 999, eine Zeile je d:")
print("# \"d: p1 p2 …\", aufsteigend, mit Wiederholung. 2^e − 1 ist das Produkt der Φ_d(2) über alle")
print("# Teiler d > 1 von e, die Zerlegung von 2^e − 1 also die Vereinigung dieser Zeilen. Herkunft und")
print("# Prüfung: README.md in diesem Ordner. Keine Angabe hier wird ungeprüft übernommen.")
for d in range(2, 1000):
    rest = phi2(d)
    teile = []
    for p in zerlegung[d]:
        if rest % p == 0:
            rest //= p
            teile.append(p)
    assert rest == 1, d
    print(f"{d}: " + " ".join(str(p) for p in teile))
