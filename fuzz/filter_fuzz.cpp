// An arbitrary filter expression on a small data set of every kind of field: refused with
// EDatabaseError or applied; either way the data set stays usable.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/data/client_data_set.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"

namespace {

// Four records: the first three get COD 0 to 2, the fourth is posted with no field assigned, so a
// filter also meets fields that never got a value.
void Fill(data::TClientDataSet& ds) {
  ds.FieldDefs().Add(u"COD", data::ftInteger);
  ds.FieldDefs().Add(u"NOM", data::ftString, 10);
  ds.FieldDefs().Add(u"SAL", data::ftFloat);
  ds.FieldDefs().Add(u"FEC", data::ftDateTime);
  ds.FieldDefs().Add(u"ACT", data::ftBoolean);
  ds.FieldDefs().Add(u"TXT", data::ftMemo);
  ds.FieldDefs().Add(u"BIN", data::ftBlob);
  ds.CreateDataSet();
  for (int i = 0; i < 4; ++i) {
    ds.Append();
    if (i != 3) {
      ds.FieldByName(u"COD")->SetAsInteger(i);
      ds.FieldByName(u"NOM")->SetAsString(i % 2 ? u"Ana" : u"bruno");
      ds.FieldByName(u"SAL")->SetAsFloat(i * 1.5);
      ds.FieldByName(u"FEC")->SetAsDateTime(rtl::EncodeDate(2024, 3, 5) + i);
      ds.FieldByName(u"ACT")->SetAsBoolean(i % 2 == 0);
      ds.FieldByName(u"TXT")->SetAsString(u"línea");
    }
    ds.Post();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  data::TClientDataSet ds;
  Fill(ds);
  // The first byte's low two bits give options 0 to 3 and the other bytes are the expression; the
  // size check above keeps size - 1 from wrapping.
  ds.SetFilterOptions(data[0] & 3u);
  ds.SetFilter(rtl::FromUtf8(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1)));
  try {
    ds.SetFiltered(true);
  } catch (const rtl::EDatabaseError&) {
    // A refusal must leave the filter off and all four records counted; an exception of another
    // type is not caught here and ends the run.
    if (ds.Filtered() || ds.RecordCount() != 4) __builtin_trap();
    return 0;
  }
  int seen = 0;
  for (ds.First(); !ds.Eof(); ds.Next()) ++seen;
  // A filter may hide records but not add them.
  if (seen != ds.RecordCount() || seen > 4) __builtin_trap();
  return 0;
}
