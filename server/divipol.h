#pragma once
// DiviPol: the names of a place from its codes (country, department, municipality, locality).
#include "platform/ole/variant.h"
#include "platform/rtl/types.h"
#include "server/database.h"

namespace server {

// The name a code stands for when no row has it.
inline constexpr char16_t kMissingPlace[] = u"NO EXISTE";

// `codes` is an array of one to four numbers [country, department, municipality, locality].
// Returns 0 with `output` holding one name per code, in order: the country's, the department's
// within the country, the municipality's within both, the locality's within all three;
// kMissingPlace for a code no row has, and "" for a locality code of 0. Returns 1 with
// `errorText` for codes that are not that.
int RunDiviPol(Database& database, const ole::Variant& codes, ole::Variant& output, rtl::String& errorText);

}  // namespace server
