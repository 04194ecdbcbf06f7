#include "platform/data/client_data_set.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/data/database_error.h"
#include "platform/data/xml_data_packet.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"

namespace data {

using rtl::String;

namespace {

String SystemError(int code) { return rtl::FromUtf8(std::strerror(code)); }

std::filesystem::path PathOf(rtl::StringView fileName) {
  const std::string utf8 = rtl::ToUtf8(fileName);
  // Going through u8string makes the path read the bytes as UTF-8 on every platform, not in the
  // native narrow encoding.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

TClientDataSet::TClientDataSet(rtl::TComponent* AOwner) : TDataSet(AOwner) {}
TClientDataSet::~TClientDataSet() = default;

void TClientDataSet::CreateDataSet() {
  CheckInactive();
  if (FieldDefs().Count() == 0) {
    if (FieldCount() == 0) Error(u"Cannot create a dataset without fields or field definitions");
    for (const TField* f : Fields()) {
      TFieldDef& def = FieldDefs().Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
      def.SetReadOnly(f->ReadOnly());
    }
  }
  // Makes InternalOpen supply an empty packet instead of calling FetchData. It must be cleared on
  // failure too, or a later plain Open would give an empty data set where it should fetch.
  creating_ = true;
  try {
    Open();
  } catch (...) {
    creating_ = false;
    throw;
  }
  creating_ = false;
}

void TClientDataSet::EmptyDataSet() {
  CheckActive();
  // The auto-increment counters are not reset here.
  ClearRows();
}

DataPacket TClientDataSet::InternalOpen() {
  DataPacket packet;
  if (pending_) {
    packet = std::move(*pending_);
    // A loaded packet serves one opening only; moving from the optional does not empty it, so it
    // is reset explicitly.
    pending_.reset();
  } else if (creating_) {
    packet.fieldDefs = FieldDefs();
  } else {
    packet = FetchData();
  }
  ResetAutoInc(packet);
  return packet;
}

DataPacket TClientDataSet::FetchData() { Error(kNoDataProvider); }

int TClientDataSet::DoApplyUpdates(int /*maxErrors*/) { Error(kNoDataProvider); }

// Sets each counter to the highest value in its column: rows with 3, 7 and null give 7, and the
// next insert gets 8. Without rows the counter is 0 and numbering starts at 1.
void TClientDataSet::ResetAutoInc(const DataPacket& packet) {
  autoIncLast_.assign(static_cast<size_t>(packet.fieldDefs.Count()), 0);
  for (int c = 0; c < packet.fieldDefs.Count(); ++c) {
    if (packet.fieldDefs[c].DataType() != ftAutoInc) continue;
    for (const RecordBuffer& row : packet.rows) {
      const ole::Variant& v = row.values[static_cast<size_t>(c)];
      if (!v.IsNull() && !v.IsEmpty())
        autoIncLast_[static_cast<size_t>(c)] = std::max(autoIncLast_[static_cast<size_t>(c)], v.AsInt64());
    }
  }
}

void TClientDataSet::InternalBeforePost(std::vector<ole::Variant>& values, bool inserting) {
  if (!inserting) return;
  for (size_t c = 0; c < values.size() && c < autoIncLast_.size(); ++c) {
    if (FieldDefs()[static_cast<int>(c)].DataType() != ftAutoInc) continue;
    // A value the caller has already set is kept; only a missing one is numbered.
    if (values[c].IsNull() || values[c].IsEmpty())
      values[c] = ole::Variant(static_cast<rtl::Integer>(++autoIncLast_[c]));
  }
}

void TClientDataSet::Load(DataPacket packet) {
  if (Active()) {
    std::vector<rtl::Int64> counters;
    // Puts the old counters aside, so that the catch block can restore them if the new packet is
    // refused.
    std::swap(counters, autoIncLast_);
    try {
      // Has to come before ReplaceData, which is handed the packet by move.
      ResetAutoInc(packet);
      ReplaceData(std::move(packet));
    } catch (...) {
      autoIncLast_ = std::move(counters);
      throw;
    }
    return;
  }
  pending_ = std::move(packet);
  try {
    Open();
  } catch (...) {
    // If Open fails before InternalOpen has taken the packet, it would otherwise still be waiting
    // and be used by a later Open.
    pending_.reset();
    throw;
  }
}

void TClientDataSet::LoadFromStream(std::istream& in) {
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw rtl::EInOutError(u"Read error", EIO);
  Load(ReadXmlDataPacket(std::string_view(bytes)));
}

void TClientDataSet::LoadFromFile(rtl::StringView fileName) {
  std::ifstream in(PathOf(fileName), std::ios::binary);
  if (!in) {
    // Read at once, because building the message may itself change errno.
    const int code = errno;
    throw rtl::EInOutError(u"Cannot open file \"" + String(fileName) + u"\". " + SystemError(code), code);
  }
  LoadFromStream(in);
}

void TClientDataSet::SaveToStream(std::ostream& out) {
  CheckBrowseMode();
  out << WriteXmlDataPacket(Snapshot());
  if (!out) throw rtl::EInOutError(u"Write error", EIO);
}

void TClientDataSet::SaveToFile(rtl::StringView fileName) {
  CheckBrowseMode();
  // The text is complete before the file is opened with truncation, so a failure while building it
  // leaves an existing file untouched.
  const std::string bytes = WriteXmlDataPacket(Snapshot());
  std::ofstream out(PathOf(fileName), std::ios::binary | std::ios::trunc);
  if (!out) {
    const int code = errno;
    throw rtl::EInOutError(u"Cannot create file \"" + String(fileName) + u"\". " + SystemError(code), code);
  }
  out << bytes;
  // Closing flushes the buffer, and a full disk may show only then; the check therefore follows
  // the close.
  out.close();
  if (!out) throw rtl::EInOutError(u"Write error on \"" + String(fileName) + u"\"", EIO);
}

String TClientDataSet::XMLData() {
  if (!Active()) return {};
  CheckBrowseMode();
  return rtl::FromUtf8(WriteXmlDataPacket(Snapshot()));
}

void TClientDataSet::SetXMLData(rtl::StringView xml) { Load(ReadXmlDataPacket(xml)); }

int TClientDataSet::ApplyUpdates(int maxErrors) {
  // Comes before the count, so that an edit still being typed is posted and counted as a change.
  CheckBrowseMode();
  if (ChangeCount() == 0) return 0;
  return DoApplyUpdates(maxErrors);
}

}  // namespace data
