#include "run/Verfahren.h"

namespace PrimzahlLauf {

std::vector<std::string> VerfahrenNamen() { return {"referenz"}; }

std::unique_ptr<TVerfahren> ErzeugeVerfahren(std::string_view name, unsigned threads) {
    (void)threads;
    if (name == "referenz") return std::make_unique<TReferenz>();
    return nullptr;
}

std::unique_ptr<TVerfahren> ErzeugeStandardVerfahren(unsigned threads) {
    return ErzeugeVerfahren(VerfahrenNamen().front(), threads);
}

} // namespace PrimzahlLauf
