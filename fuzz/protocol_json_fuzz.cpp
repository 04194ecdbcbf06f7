// Arbitrary bytes decoded as the application server's JSON bodies: a value, a call answer, a
// data packet and the two requests. Each either decodes or raises a platform error (a
// malformed body, or the error an error body names); what decodes must encode and decode again
// to the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/datasnap/json_codec.h"
#include "platform/rtl/exceptions.h"

namespace {

template <typename Decode, typename Encode>
void RoundTrip(std::string_view bytes, Decode decode, Encode encode) {
  std::string first;
  try {
    first = encode(decode(bytes));
  } catch (const rtl::Exception&) {
    return;
  }
  // Our own output must always decode, and settle.
  if (encode(decode(first)) != first) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  RoundTrip(bytes, datasnap::DecodeValue, datasnap::EncodeValue);
  RoundTrip(bytes, datasnap::DecodeCallAnswer,
            [](const datasnap::CallAnswer& a) { return datasnap::EncodeCallAnswer(a.result, a.args); });
  RoundTrip(bytes, datasnap::DecodeDataPacket, datasnap::EncodeDataPacket);
  RoundTrip(bytes, datasnap::DecodeCallRequest,
            [](const datasnap::CallRequest& r) { return datasnap::EncodeCallRequest(r.method, r.args); });
  RoundTrip(bytes, datasnap::DecodeRecordsRequest, [](const datasnap::RecordsRequest& r) {
    return datasnap::EncodeRecordsRequest(r.provider, r.commandText, r.params);
  });
  return 0;
}
