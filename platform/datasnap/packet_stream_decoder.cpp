#include "platform/datasnap/packet_stream_decoder.h"

#include <optional>

#include "platform/datasnap/json_document.h"

namespace datasnap {

// Rows are read ahead only up to the last line end received: a line end is never inside a
// token, and the packet writer puts one after the rows' opening and after every row. Anything
// unexpected (another layout, a fault) ends the reading ahead, and Finish decodes the whole
// text instead, which names the fault as it always does.
struct PacketStreamDecoder::Progress {
  enum class Stage { Head, Rows, Tail, Off };  // Tail: the rows have ended
  Stage stage = Stage::Head;
  std::optional<json::Reader> reader;
  data::DataPacket packet;
  std::size_t columns = 0;

  static std::string_view Complete(std::string_view received) {
    const auto end = received.rfind('\n');
    return end == std::string_view::npos ? std::string_view() : received.substr(0, end + 1);
  }

  void Head(std::string_view text) {
    reader.emplace(text, json::kMaxDocumentDepth);
    json::Reader& r = *reader;
    if (r.Peek() != json::Reader::Kind::Object) return Stop();
    r.BeginObject();
    std::string_view name;
    if (!r.NextMember(name) || name != "fields") return Stop();
    json::ReadFields(r, json::kRoot.Member("fields"), packet.fieldDefs);
    columns = static_cast<std::size_t>(packet.fieldDefs.Count());
    if (!r.NextMember(name) || name != "rows" || r.Peek() != json::Reader::Kind::Array) return Stop();
    r.BeginArray();
    stage = Stage::Rows;
  }

  // Reads the rows while there is text (all of them when `whole`).
  void Rows(bool whole) {
    json::Reader& r = *reader;
    const json::Path at = json::kRoot.Member("rows");
    while (whole || !r.Exhausted()) {
      if (!r.NextElement()) {
        stage = Stage::Tail;
        return;
      }
      json::ReadRow(r, at, columns, packet.rows);
    }
  }

  void Stop() noexcept {
    stage = Stage::Off;
    reader.reset();
    packet = data::DataPacket();
  }
};

PacketStreamDecoder::PacketStreamDecoder() : progress_(std::make_unique<Progress>()) {}

PacketStreamDecoder::~PacketStreamDecoder() = default;

void PacketStreamDecoder::Feed(std::string_view received) noexcept {
  Progress& p = *progress_;
  if (p.stage == Progress::Stage::Off) return;
  const std::string_view text = Progress::Complete(received);
  if (text.empty()) return;
  try {
    if (p.stage == Progress::Stage::Head) {
      p.Head(text);
      if (p.stage != Progress::Stage::Rows) return;
    } else {
      p.reader->Extend(text);
    }
    if (p.stage == Progress::Stage::Rows) p.Rows(false);
  } catch (...) {
    p.Stop();
  }
}

std::size_t PacketStreamDecoder::decoded_rows() const noexcept { return progress_->packet.rows.size(); }

data::DataPacket PacketStreamDecoder::Finish(std::string_view received) {
  Progress& p = *progress_;
  if (p.stage == Progress::Stage::Rows || p.stage == Progress::Stage::Tail) {
    try {
      json::Reader& r = *p.reader;
      r.Extend(received);
      if (p.stage == Progress::Stage::Rows) p.Rows(true);
      // Anything after the rows but the object's end (an error member above all) is left to
      // the whole decoding.
      std::string_view name;
      if (!r.NextMember(name)) {
        r.Finish();
        return std::move(p.packet);
      }
    } catch (...) {
      // Decoded again below, to name the fault as for any body.
    }
    p.Stop();
  }
  return DecodeDataPacket(received);
}

}  // namespace datasnap
