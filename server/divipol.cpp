/*
 * Turns one to four place codes into names with one SELECT per level, from the country down. The
 * codes are first checked and copied into `key`, then all lookups run inside a single ReadOnly
 * call on a reading lease. Bad codes and rtl exceptions come back as `errorText` with 1.
 */
#include "server/divipol.h"

#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/utf.h"
#include "server/provider_catalogue.h"
#include "server/provider_query.h"

namespace server {
namespace {

using dac::DataType;
using dac::Value;

// By level; each key is the codes of the levels above it plus its own, and a code of 0 never
// names a row.
constexpr const char* kNameSql[] = {
    "SELECT NOM_PAIS FROM GN_PAISE WHERE COD_PAIS = :P AND COD_PAIS > 0",
    "SELECT NOM_MPIO FROM GN_DIVIP WHERE COD_PAIS = :P AND COD_DPTO = :D AND COD_MPIO = 0 AND COD_DPTO > 0",
    "SELECT NOM_MPIO FROM GN_DIVIP WHERE COD_PAIS = :P AND COD_DPTO = :D AND COD_MPIO = :M AND COD_LOCA = 0 "
    "AND COD_MPIO > 0",
    "SELECT NOM_MPIO FROM GN_DIVIP WHERE COD_PAIS = :P AND COD_DPTO = :D AND COD_MPIO = :M AND COD_LOCA = :L "
    "AND COD_LOCA > 0",
};
// In the order of `key`, so level n binds the first n + 1 names.
constexpr const char* kCodeNames[] = {"P", "D", "M", "L"};

}  // namespace

int RunDiviPol(Database& database, const ole::Variant& codes, ole::Variant& output, rtl::String& errorText) {
  std::vector<rtl::SmallInt> key;
  if (codes.IsArray()) {
    for (auto i = ole::VarArrayLowBound(codes); i <= ole::VarArrayHighBound(codes); ++i) {
      const auto& code = codes[i];
      // A null or empty code counts as 0, which the queries never match.
      if (code.IsNull() || code.IsEmpty()) {
        key.push_back(0);
        continue;
      }
      if (!ole::VarIsNumeric(code)) {
        errorText = u"DiviPol: los códigos deben ser números";
        return 1;
      }
      const auto value = code.AsInteger();
      // Checked before the cast, which would otherwise change the value: 40000 does not fit a
      // SmallInt.
      if (value < -32768 || value > 32767) {
        errorText = u"DiviPol: código fuera de rango";
        return 1;
      }
      key.push_back(static_cast<rtl::SmallInt>(value));
    }
  }
  // Also catches a `codes` that is not an array, since `key` is then still empty.
  if (key.empty() || key.size() > 4) {
    errorText = u"DiviPol espera de uno a cuatro códigos: país, departamento, municipio y localidad";
    return 1;
  }
  try {
    // On SQLite the lease can read just this provider's tables, so the provider must exist and
    // list GN_PAISE and GN_DIVIP.
    auto db = database.AcquireReading(*FindProvider(u"DtsPTemporal"));
    std::vector<ole::Variant> names = ReadOnly(*db, [&] {
      std::vector<ole::Variant> found;
      for (std::size_t level = 0; level < key.size(); ++level) {
        if (level == 3 && key[3] == 0) {
          found.emplace_back(rtl::String());
          continue;
        }
        auto st = db->prepare(kNameSql[level]);
        for (std::size_t k = 0; k <= level; ++k)
          st->bind(kCodeNames[k], DataType::SmallInt, Value::integer(key[k]));
        // Stays when there is no row or its name is null. With the demo data, 57, 5, 9 gives
        // COLOMBIA, ANTIOQUIA and NO EXISTE.
        rtl::String name = kMissingPlace;
        if (st->step() == dac::StepResult::Row && !st->value(0).is_null())
          name = rtl::TrimRight(rtl::FromUtf8(st->value(0).as_text()));
        found.emplace_back(std::move(name));
      }
      return found;
    });
    output = ole::VarArrayOf(std::move(names));
    return 0;
  } catch (const rtl::Exception& e) {
    errorText = u"DiviPol: " + e.Message();
    return 1;
  }
}

}  // namespace server
