# Die Bibliotheken von außen, an einer Stelle gesucht, als importierte Ziele:
#   GMP::GMP, GMP::GMPXX            (Debian libgmp-dev)
#   primesieve::primesieve          (Debian libprimesieve-dev; statisch, wo es geht)
#   ECM::ECM                        (Debian libecm-dev)
#   MPFR::MPFR, MPC::MPC            (Debian libmpfr-dev, libmpc-dev; die Klassenpolynome des ECPP-Beweises)
# Fehlt eine, bricht die Konfiguration mit dem Paket ab, das sie liefert. Die Bibliothek, gegen die nur
# bench/ misst, sucht bench/CMakeLists.txt selbst.
include_guard(GLOBAL)

function(primzahltest_aussen_bibliothek ziel paket header)
    cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "NAMES;DEPENDS")
    if(TARGET ${ziel})
        return()
    endif()
    string(MAKE_C_IDENTIFIER "PRIMZAHLTEST_LIB_${ziel}" var)
    find_library(${var} NAMES ${arg_NAMES})
    find_path(${var}_INCLUDE ${header})
    if(NOT ${var} OR NOT ${var}_INCLUDE)
        message(FATAL_ERROR "Die Bibliothek ${ziel} fehlt (${header}, ${arg_NAMES}). "
                            "Installieren mit: sudo apt-get install ${paket} (oder bash tools/einrichten.sh)")
    endif()
    add_library(${ziel} UNKNOWN IMPORTED GLOBAL)
    set_target_properties(${ziel} PROPERTIES IMPORTED_LOCATION "${${var}}"
                          INTERFACE_INCLUDE_DIRECTORIES "${${var}_INCLUDE}")
    if(arg_DEPENDS)
        set_property(TARGET ${ziel} PROPERTY INTERFACE_LINK_LIBRARIES ${arg_DEPENDS})
    endif()
endfunction()

# GMP statisch, wo es geht (wie primesieve): primzahltest lädt so beim Start keine Bibliothek dafür.
primzahltest_aussen_bibliothek(GMP::GMP libgmp-dev gmp.h NAMES libgmp.a gmp)
primzahltest_aussen_bibliothek(GMP::GMPXX libgmp-dev gmpxx.h NAMES libgmpxx.a gmpxx DEPENDS GMP::GMP)
# Statisch, wo es geht: das spart beim Start eines kurzen Laufs das Laden der Bibliothek.
primzahltest_aussen_bibliothek(primesieve::primesieve libprimesieve-dev primesieve.hpp
                               NAMES libprimesieve.a primesieve)
primzahltest_aussen_bibliothek(ECM::ECM libecm-dev ecm.h NAMES libecm.a ecm DEPENDS GMP::GMP)
# Statisch wie GMP: das Klassenpolynom rechnet komplex in Gleitkomma (schnell/beweis/ecpp/Klassenpolynom.cpp).
primzahltest_aussen_bibliothek(MPFR::MPFR libmpfr-dev mpfr.h NAMES libmpfr.a mpfr DEPENDS GMP::GMP)
primzahltest_aussen_bibliothek(MPC::MPC libmpc-dev mpc.h NAMES libmpc.a mpc DEPENDS MPFR::MPFR)
