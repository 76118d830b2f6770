#pragma once
// What the shared pickers ask of a bill kind, by the code their caller passes ("jh", "pfch",
// "db", ...). The kinds are declared in bills/, above the pickers: these are defined with the
// declarations in bills/BillRegistry.cpp, as the line lists of foundation/BillLines.h are.
#include <QString>
#include <optional>

#include "masterdata/Partners.h"

namespace kelvo {

// Bundle goods go on the kind's lines; false for a code no kind has.
bool billKindTakesBundles(const QString& kind);
// The kind's partner, vendors or clients; nullopt for none or a code no kind has.
std::optional<PartnerKind> billKindPartner(const QString& kind);

}  // namespace kelvo
