# Installiert den Bau in ein leeres Präfix und prüft, was wo ankommt und dass es läuft.
# Aufruf: cmake -DBAU=<Bauordner> -DZIEL=<Präfix> -DFENSTER=ON|OFF -DVERSION=<x.y.z> -P PruefeInstallation.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/Gemeinsam.cmake)

file(REMOVE_RECURSE "${ZIEL}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BAU}" --prefix "${ZIEL}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE aus ERROR_VARIABLE aus)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install endet mit ${rc}:\n${aus}")
endif()

PruefeDateiliste("${ZIEL}" "${FENSTER}")
PruefePrimzahltest("${ZIEL}/bin/primzahltest" "${VERSION}")
PruefeHandbuchseite("${ZIEL}/share/man/man1/primzahltest.1.gz" "${VERSION}")
if(FENSTER)
    PruefeMenueeintrag("${ZIEL}")
    # Das Fenster startet aus dem Präfix (Bibliotheken gefunden) und läuft, bis es beendet wird.
    execute_process(COMMAND "${ZIEL}/bin/ProjectNardel" TIMEOUT 3
                    RESULT_VARIABLE rc OUTPUT_VARIABLE aus ERROR_VARIABLE aus)
    if(NOT rc MATCHES "timeout")
        message(FATAL_ERROR "ProjectNardel endet von selbst (${rc}):\n${aus}")
    endif()
endif()
