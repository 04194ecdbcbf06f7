/*
 * Builds a data packet as JSON text that can be taken away in pieces. The constructor writes the
 * head; rows follow, each between BeginRow and EndRow, and End or EndWithError closes the
 * document.
 */
#include "platform/datasnap/packet_stream_writer.h"

#include "platform/datasnap/json_document.h"

namespace datasnap {

PacketStreamWriter::PacketStreamWriter(const data::TFieldDefs& fields)
    : writer_(std::make_unique<json::Writer>(16 * 1024)) {
  json::WritePacketHead(*writer_, fields);
}

PacketStreamWriter::~PacketStreamWriter() = default;

void PacketStreamWriter::BeginRow() {
  if (rows_ >= kMaxRows) throw EProtocolError(u"Valor no transmisible: demasiadas filas");
  // The mark is an offset into the pending text, so calling DropPending before EndRow would make
  // it stale.
  const auto mark = writer_->Here();
  rowStart_ = mark.at;
  rowStartComma_ = mark.needComma;
  inRow_ = true;
  writer_->BeginArray();
}

void PacketStreamWriter::Value(const ole::Variant& value) { json::WriteValue(*writer_, value); }

void PacketStreamWriter::Text(std::string_view utf8) { json::WriteTextValue(*writer_, utf8); }

void PacketStreamWriter::EndRow() {
  writer_->EndArray();
  writer_->LineBreak();
  inRow_ = false;
  ++rows_;
}

void PacketStreamWriter::End() { json::WritePacketEnd(*writer_); }

void PacketStreamWriter::EndWithError(const std::exception& error) {
  // An unfinished row is taken back whole, comma included, so the rows array closes after the last
  // complete row.
  if (inRow_) writer_->Rewind({rowStart_, rowStartComma_});
  inRow_ = false;
  writer_->EndArray();
  writer_->Key("error");
  json::WriteErrorObject(*writer_, error);
  writer_->EndObject();
}

std::string_view PacketStreamWriter::Pending() const noexcept { return writer_->Pending(); }

void PacketStreamWriter::DropPending() noexcept { writer_->DropPending(); }

}  // namespace datasnap
