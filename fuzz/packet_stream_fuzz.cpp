// Arbitrary bytes decoded as a packet answer that arrives in pieces: whatever the pieces, the
// outcome must be that of decoding the whole text at once (the same packet, or the same error).
// The first byte chooses the size of the pieces; the rest is the answer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/datasnap/json_codec.h"
#include "platform/datasnap/packet_stream_decoder.h"
#include "platform/rtl/exceptions.h"

namespace {

// The packet's text, or the error's class and message.
template <typename Decode>
std::string Outcome(Decode decode) {
  try {
    return "packet " + datasnap::EncodeDataPacket(decode());
  } catch (const rtl::Exception& e) {
    return std::string("error ") + e.ClassName() + ": " + e.what();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string whole = Outcome([&] { return datasnap::DecodeDataPacket(text); });
  datasnap::PacketStreamDecoder decoder;
  std::string received;
  for (std::size_t at = 0; at < text.size(); at += piece) {
    received.append(text.substr(at, piece));
    decoder.Feed(received);
  }
  if (Outcome([&] { return decoder.Finish(received); }) != whole) __builtin_trap();
  return 0;
}
