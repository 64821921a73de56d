#pragma once
// Wie viele Kerne dieser Prozess nutzen darf: die eine Stelle für "alle Kerne" im Fenster, in
// primzahltest und in jedem Verfahren.

#include <optional>
#include <string>
#include <string_view>

namespace PrimzahlLauf {

/// Die Zahl der Prozessoren, auf denen dieser Prozess rechnen darf, mindestens 1: die seiner
/// Affinitätsmaske (sched_getaffinity, etwa unter taskset), höchstens so viele, wie die CPU-Quote seiner
/// cgroup (v2 cpu.max, v1 cpu.cfs_quota_us) aufgerundet erlaubt. Ohne beides
/// std::thread::hardware_concurrency(). Kostet einen Systemaufruf und einige kleine Dateien; jeder Aufruf
/// fragt neu (die Maske kann sich zur Laufzeit ändern).
unsigned VerfuegbareKerne();

namespace detail {

/// Die Kerne, die eine cgroup-CPU-Quote erlaubt (aufgerundet, mindestens 1), oder nichts ohne Quote.
/// cgroupText: der Inhalt von /proc/self/cgroup; wurzel: wo die cgroup-Dateisysteme hängen
/// (/sys/fs/cgroup). Geht bei v2 von der eigenen Gruppe bis zur Wurzel hinauf und nimmt die engste Quote.
std::optional<unsigned> KerneDerQuote(std::string_view cgroupText, const std::string& wurzel);

} // namespace detail

} // namespace PrimzahlLauf
