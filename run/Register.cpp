/*
 * Turns a method name into a new object owned by the caller; a name must stand in both the list
 * and the comparisons.
 */
#include "run/Register.h"

#include "run/Probedivision.h"
#include "run/Referenz.h"
#include "run/Schnell.h"

namespace PrimzahlLauf {

std::vector<std::string> VerfahrenNamen() { return {"schnell", "probedivision", "referenz"}; }

std::unique_ptr<TVerfahren> ErzeugeVerfahren(std::string_view name, unsigned threads, bool mitTabelle) {
    if (name == "schnell") return std::make_unique<TSchnell>(threads, mitTabelle);
    if (name == "probedivision") return std::make_unique<TProbedivision>(threads);
    if (name == "referenz") return std::make_unique<TReferenz>();
    return nullptr;
}

std::unique_ptr<TVerfahren> ErzeugeStandardVerfahren(unsigned threads, bool mitTabelle) {
    // The first list entry decides the default; the temporary vector outlives the call, so the
    // string_view stays valid.
    return ErzeugeVerfahren(VerfahrenNamen().front(), threads, mitTabelle);
}

} // namespace PrimzahlLauf
