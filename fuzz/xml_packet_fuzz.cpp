// Arbitrary bytes loaded as an XML data packet: refused with EDatabaseError or loaded; a loaded
// packet must save and load again to the same packet.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "platform/data/client_data_set.h"
#include "platform/data/xml_data_packet.h"
#include "platform/rtl/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  data::TClientDataSet ds;
  try {
    std::istringstream in(bytes);
    ds.LoadFromStream(in);
  } catch (const rtl::EDatabaseError&) {
    return 0;
  }
  for (ds.First(); !ds.Eof(); ds.Next())
    for (data::TField* f : ds.Fields()) (void)f->AsString();

  std::ostringstream saved;
  ds.SaveToStream(saved);
  data::TClientDataSet copy;
  std::istringstream again(saved.str());
  copy.LoadFromStream(again);  // our own output must always load
  std::ostringstream resaved;
  copy.SaveToStream(resaved);
  if (resaved.str() != saved.str()) __builtin_trap();
  return 0;
}
