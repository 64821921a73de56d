#include "run/schnell/ablauf/Kindprozess.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace PrimzahlLauf::Schnell {

bool SchreibeAlles(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void BehalteNurDatei(int fd) {
    if (fd > 3) close_range(3, static_cast<unsigned>(fd) - 1, 0);
    close_range(static_cast<unsigned>(fd) + 1, ~0U, 0);
}

} // namespace PrimzahlLauf::Schnell
