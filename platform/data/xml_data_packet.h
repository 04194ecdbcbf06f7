#pragma once
// The platform's XML data packet (DATAPACKET Version="2.0"): the file and wire form of a client
// data set, as other modules of the suite write it.
#include <string>
#include <string_view>

#include "platform/api.h"
#include "platform/data/data_packet.h"

namespace data {

// Reads a packet: METADATA/FIELDS/FIELD (attrname, fieldtype, SUBTYPE, WIDTH, required,
// readonly) and ROWDATA/ROW with one attribute per non-null value and the RowState bits of
// the change log. Any fault (not XML, no DATAPACKET or FIELDS, an unknown field type, a value
// its field cannot hold) raises EDatabaseError saying what is wrong.
// The bytes may be in any encoding the XML declaration names (UTF-8 without one).
PLATFORM_API DataPacket ReadXmlDataPacket(std::string_view xml);
// The same for a packet already held as text: its declaration's encoding is ignored.
PLATFORM_API DataPacket ReadXmlDataPacket(rtl::StringView xml);

// Writes a packet in UTF-8 that ReadXmlDataPacket reads back to the same contents: dates as
// yyyymmdd, date-times as yyyymmddThh:nn:sszzz, numbers with a point, memos as text, binary
// data in Base64; null values are left out.
PLATFORM_API std::string WriteXmlDataPacket(const DataPacket& packet);

}  // namespace data
