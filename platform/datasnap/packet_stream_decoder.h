#pragma once
// Decodes a data packet answer while it arrives, so the rows already received are decoded
// while the server is still reading the rest. Feed is given the whole text received so far
// each time (it only grows at its end) and decodes the complete rows in it; Finish decodes what
// is left. The outcome is always the one DecodeDataPacket gives for the whole text, faults and
// error members included; a text that is not written a row per line is decoded at Finish.
#include <memory>
#include <string_view>

#include "platform/api.h"
#include "platform/data/data_packet.h"

namespace datasnap {

class PLATFORM_API PacketStreamDecoder {
 public:
  PacketStreamDecoder();
  ~PacketStreamDecoder();
  PacketStreamDecoder(const PacketStreamDecoder&) = delete;
  PacketStreamDecoder& operator=(const PacketStreamDecoder&) = delete;

  void Feed(std::string_view received) noexcept;
  // Rows decoded ahead so far (none for a text that is not written a row per line).
  std::size_t decoded_rows() const noexcept;
  // The packet of the whole `received` text; raises as DecodeDataPacket does.
  data::DataPacket Finish(std::string_view received);

 private:
  struct Progress;
  std::unique_ptr<Progress> progress_;
};

}  // namespace datasnap
