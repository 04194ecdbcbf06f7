#pragma once
// A data packet answer written while its rows are still being read, so the server can send it
// in pieces: the head (the fields), then each row on a line of its own, then the end. The text
// is the packet EncodeDataPacket writes for the same rows. When reading fails halfway, the end
// carries an error member instead, and the client raises that error for the whole answer.
#include <exception>
#include <memory>
#include <string_view>

#include "platform/api.h"
#include "platform/data/field_def.h"
#include "platform/ole/variant.h"

namespace datasnap {

namespace json {
class Writer;
}

class PLATFORM_API PacketStreamWriter {
 public:
  // Writes the head. Raises EProtocolError for more fields than a packet may carry.
  explicit PacketStreamWriter(const data::TFieldDefs& fields);
  ~PacketStreamWriter();
  PacketStreamWriter(const PacketStreamWriter&) = delete;
  PacketStreamWriter& operator=(const PacketStreamWriter&) = delete;

  // One row: BeginRow, one value per field, EndRow. A value JSON cannot carry raises
  // EProtocolError; the row is then left unfinished and only EndWithError may follow.
  void BeginRow();
  void Value(const ole::Variant& value);
  // A text value given as UTF-8 (invalid sequences travel as U+FFFD).
  void Text(std::string_view utf8);
  void EndRow();
  std::size_t rows() const noexcept { return rows_; }

  // The end of the answer.
  void End();
  // The end of an answer whose rows could not all be read: an unfinished row is taken back
  // and the answer raises `error` on the client.
  void EndWithError(const std::exception& error);

  // What was written since the last DropPending: send it, then drop it (between rows).
  std::string_view Pending() const noexcept;
  void DropPending() noexcept;

 private:
  std::unique_ptr<json::Writer> writer_;
  std::size_t rowStart_ = 0;
  bool rowStartComma_ = false;
  bool inRow_ = false;
  std::size_t rows_ = 0;
};

}  // namespace datasnap
