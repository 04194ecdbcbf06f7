// Query-by-example criteria from arbitrary input: field, operator and value (and, in a second
// mode, the statement too). Whatever is accepted must stay one statement with no comment and
// balanced quotes; everything else must be refused with EDatabaseError, never crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "framework/QbeCriteria.h"
#include "platform/data/client_data_set.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"

namespace {

constexpr char16_t kEmployees[] =
    u"SELECT DISTINCT A.COD_EMPL, B.NOM_EMPL, B.APE_EMPL, A.FEC_ASIG, B.ACT_ESTA FROM BP_ASINS A, BI_EMPLE B "
    u"WHERE "
    u"A.COD_EMPR = B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL AND A.COD_EMPR = :P_COD_EMPR ORDER BY 2";

const data::TClientDataSet& Fields() {
  static data::TClientDataSet* cds = [] {
    auto* made = new data::TClientDataSet();
    made->AddField(u"COD_EMPL", data::ftFloat);
    made->AddField(u"NOM_EMPL", data::ftString, 40);
    made->AddField(u"APE_EMPL", data::ftWideString, 40);
    made->AddField(u"FEC_ASIG", data::ftDate);
    made->AddField(u"ACT_ESTA", data::ftInteger);
    return made;
  }();
  return *cds;
}

// Outside quotes: no ';', no "--", no "/*"; every quote closed.
bool IsOneStatementWithoutComments(const rtl::String& sql) {
  rtl::Char quote = 0;
  for (size_t i = 0; i < sql.size(); ++i) {
    const rtl::Char c = sql[i];
    if (quote != 0) {
      if (c == quote) {
        if (i + 1 < sql.size() && sql[i + 1] == quote)
          ++i;
        else
          quote = 0;
      }
      continue;
    }
    if (c == u'\'' || c == u'"') {
      quote = c;
    } else if (c == u';') {
      return false;
    } else if (i + 1 < sql.size() &&
               ((c == u'-' && sql[i + 1] == u'-') || (c == u'/' && sql[i + 1] == u'*'))) {
      return false;
    }
  }
  return quote == 0;
}

// The input's parts, split at newlines.
std::vector<rtl::String> Parts(const std::uint8_t* data, std::size_t size) {
  const rtl::String text = rtl::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  std::vector<rtl::String> parts(1);
  for (rtl::Char c : text) {
    if (c == u'\n')
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool fuzzStatement = (data[0] & 1) != 0;
  std::vector<rtl::String> parts = Parts(data + 1, size - 1);
  rtl::String statement = kEmployees;
  if (fuzzStatement) {
    statement = parts.front();
    parts.erase(parts.begin());
  }
  std::vector<framework::QbeCriterion> criteria;
  for (size_t i = 0; i + 2 < parts.size() && criteria.size() < 4; i += 3)
    criteria.push_back({parts[i], parts[i + 1], parts[i + 2]});
  if (criteria.empty()) return 0;

  rtl::String result;
  try {
    result = framework::QbeStatement(statement, Fields(), criteria);
  } catch (const rtl::EDatabaseError&) {
    return 0;
  }
  if (!IsOneStatementWithoutComments(result)) std::abort();
  // The statement the criteria went into is kept up to its WHERE.
  static const rtl::String kept = [] {
    const rtl::String base = kEmployees;
    return base.substr(0, base.find(u" WHERE ") + 7);
  }();
  if (!fuzzStatement && result.compare(0, kept.size(), kept) != 0) std::abort();
  return 0;
}
