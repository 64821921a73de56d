#!/usr/bin/env bash
# Startet die Fuzz-Ziele (libFuzzer) aus fuzz/: baut das Preset fuzz und lässt jedes Ziel eine Zeit
# lang laufen, ausgehend vom eingecheckten Korpus fuzz/korpus/<ziel>/.
#
#   tools/fuzz.sh [-t SEKUNDEN] [-j PROZESSE] [-m] [ZIEL …]
#     -t  Laufzeit je Ziel in Sekunden (voreingestellt 60)
#     -j  Prozesse je Ziel, die sich ein Arbeitskorpus teilen (voreingestellt 1)
#     -p  alle Ziele gleichzeitig statt nacheinander
#     -m  danach das Arbeitskorpus minimiert in fuzz/korpus/<ziel>/ zurückführen (-merge=1)
#     ZIEL  zahltext, rechnen, verfahren (voreingestellt alle)
#
# Neue Eingaben landen im Arbeitskorpus build/fuzz/korpus/<ziel>/, Protokolle in build/fuzz/protokoll/,
# Funde (crash-*, timeout-*, oom-*) in build/fuzz/funde/<ziel>/. Ein Fund lässt das Skript scheitern.
set -euo pipefail
cd "$(dirname "$0")/.."

sekunden=60
prozesse=1
parallel=0
mischen=0
while getopts "t:j:pm" opt; do
    case "$opt" in
    t) sekunden="$OPTARG" ;;
    j) prozesse="$OPTARG" ;;
    p) parallel=1 ;;
    m) mischen=1 ;;
    *) sed -n '2,14p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
ziele=("$@")
[ ${#ziele[@]} -eq 0 ] && ziele=(zahltext rechnen verfahren)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${JOBS:-4}"

bau=build/fuzz
mkdir -p "$bau/protokoll"
# Sanitizer-Funde sollen hart scheitern; Lecks meldet LeakSanitizer am Ende jedes Laufs.
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

starte() { # ziel nummer
    local ziel="$1" nr="$2" beginn=$SECONDS rc=0
    "$bau/fuzz/fuzz_$ziel" -max_total_time="$sekunden" -print_final_stats=1 -timeout=60 \
        -artifact_prefix="$bau/funde/$ziel/" "$bau/korpus/$ziel" "fuzz/korpus/$ziel" \
        >"$bau/protokoll/$ziel-$nr.log" 2>&1 || rc=$?
    echo "wanduhr_sekunden: $((SECONDS - beginn))" >>"$bau/protokoll/$ziel-$nr.log"
    return $rc
}

laufe() { # ziel
    local ziel="$1" pids=() rc=0
    mkdir -p "$bau/korpus/$ziel" "$bau/funde/$ziel"
    for ((nr = 1; nr <= prozesse; nr++)); do
        starte "$ziel" "$nr" &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do
        wait "$pid" || rc=1
    done
    return $rc
}

fehler=0
if [ "$parallel" -eq 1 ]; then
    declare -A zielpid
    for ziel in "${ziele[@]}"; do
        laufe "$ziel" &
        zielpid[$ziel]=$!
    done
    for ziel in "${ziele[@]}"; do
        wait "${zielpid[$ziel]}" || fehler=1
    done
else
    for ziel in "${ziele[@]}"; do
        laufe "$ziel" || fehler=1
    done
fi

# Kennzahlen aus libFuzzers Schlussstatistik.
printf '%-10s %-4s %12s %10s %8s %6s %8s\n' Ziel Nr Ausführungen exec/s Sekunden cov ft
for ziel in "${ziele[@]}"; do
    for ((nr = 1; nr <= prozesse; nr++)); do
        log="$bau/protokoll/$ziel-$nr.log"
        ausf=$(sed -n 's/^stat::number_of_executed_units: //p' "$log" | tail -1)
        rate=$(sed -n 's/^stat::average_exec_per_sec: //p' "$log" | tail -1)
        zeile=$(grep -E '^#[0-9]+[[:space:]]+(DONE|NEW|REDUCE|pulse|INITED)' "$log" | tail -1 || true)
        cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$zeile")
        ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$zeile")
        dauer=$(sed -n 's/^wanduhr_sekunden: //p' "$log" | tail -1)
        printf '%-10s %-4s %12s %10s %8s %6s %8s\n' "$ziel" "$nr" "${ausf:--}" "${rate:--}" "$dauer" "${cov:--}" "${ft:--}"
        if grep -qE '^(==[0-9]+==ERROR|SUMMARY: |Abweichung)' "$log"; then
            echo "Fund in $log:" >&2
            grep -E -m5 '^(==[0-9]+==ERROR|SUMMARY: |Abweichung)' "$log" >&2
            fehler=1
        fi
    done
done

if [ "$mischen" -eq 1 ] && [ "$fehler" -eq 0 ]; then
    for ziel in "${ziele[@]}"; do
        neu="$bau/korpus-neu/$ziel"
        rm -rf "$neu" && mkdir -p "$neu"
        "$bau/fuzz/fuzz_$ziel" -merge=1 "$neu" "fuzz/korpus/$ziel" "$bau/korpus/$ziel" \
            >"$bau/protokoll/$ziel-merge.log" 2>&1
        rm -rf "fuzz/korpus/$ziel" && mv "$neu" "fuzz/korpus/$ziel"
        echo "$ziel: $(ls "fuzz/korpus/$ziel" | wc -l) Einträge, $(du -sk "fuzz/korpus/$ziel" | cut -f1) KB"
    done
fi

[ "$fehler" -eq 0 ] || { echo "Fuzzing hat etwas gefunden (siehe oben und $bau/funde/)." >&2; exit 1; }
