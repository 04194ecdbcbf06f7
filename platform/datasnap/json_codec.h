#pragma once
// The JSON bodies of the application server's HTTP protocol (docs: PROTOCOL.md), shared by the
// client proxy and the server: tagged values <-> ole::Variant, parameters <-> data::TParam,
// data packets <-> data::DataPacket, error bodies <-> exceptions.
//
// Decoding is strict: a body that is not JSON (invalid UTF-8 included), a member named twice
// in one object, a wrong tag, a wrong JSON type, an integer out of its tag's range, a currency
// with more than four decimals, values nested deeper than kMaxValueNesting or more elements
// than the limits below raise EProtocolError saying what and where; no input makes it crash.
// Members may come in any order. Bodies are read and written in one pass, without a JSON tree.
// Encoding raises EProtocolError for what JSON cannot carry (a non-finite double) and for
// values past the same limits.
#include <cstddef>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api.h"
#include "platform/data/data_packet.h"
#include "platform/data/params.h"
#include "platform/ole/variant.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/types.h"

namespace datasnap {

// A body (or a value in it) that breaks the protocol. On the wire it travels as an
// EOleException, which it derives from.
RTL_EXCEPTION_CLASS(EProtocolError, rtl::EOleException)

// Variant arrays inside arrays: at most this many levels (a flat array is one level).
inline constexpr int kMaxValueNesting = 32;
// Elements of one variant array, and arguments of one call.
inline constexpr std::size_t kMaxArrayElements = 1'000'000;
// Columns of a data packet and parameters of a request.
inline constexpr std::size_t kMaxFields = 4'096;
// Rows of one data packet.
inline constexpr std::size_t kMaxRows = 10'000'000;

// --- values ---------------------------------------------------------------------------------
// One value V as JSON text ({"t":"i4","v":5}). Arrays lose their low bound: they travel, and
// decode, indexed from 0.
PLATFORM_API std::string EncodeValue(const ole::Variant& value);
PLATFORM_API ole::Variant DecodeValue(std::string_view json);

// --- POST /ds/v1/connect --------------------------------------------------------------------
struct ConnectRequest {
  rtl::String progId;
  rtl::String classId;
};
PLATFORM_API std::string EncodeConnectRequest(const ConnectRequest& request);
PLATFORM_API ConnectRequest DecodeConnectRequest(std::string_view body);
PLATFORM_API std::string EncodeConnectAnswer(std::string_view token);
// The token; an error body raises its exception (see RaiseRemoteError).
PLATFORM_API std::string DecodeConnectAnswer(std::string_view body);

// --- POST /ds/v1/call -----------------------------------------------------------------------
struct CallRequest {
  rtl::String method;
  std::vector<ole::Variant> args;
};
PLATFORM_API std::string EncodeCallRequest(rtl::StringView method, std::span<const ole::Variant> args);
PLATFORM_API CallRequest DecodeCallRequest(std::string_view body);

struct CallAnswer {
  ole::Variant result;
  // Every by-reference argument as the callee left it, in order.
  std::vector<ole::Variant> args;
};
PLATFORM_API std::string EncodeCallAnswer(const ole::Variant& result, std::span<const ole::Variant> args);
// An error body raises its exception.
PLATFORM_API CallAnswer DecodeCallAnswer(std::string_view body);

// --- POST /ds/v1/records --------------------------------------------------------------------
struct RecordsRequest {
  rtl::String provider;
  rtl::String commandText;
  data::TParams params;
};
PLATFORM_API std::string EncodeRecordsRequest(rtl::StringView provider, rtl::StringView commandText,
                                              const data::TParams& params);
PLATFORM_API RecordsRequest DecodeRecordsRequest(std::string_view body);

// The packet's structure and its visible rows (change-log deletions are left out); row
// statuses do not travel. Requires: every row holds one value per field definition.
PLATFORM_API std::string EncodeDataPacket(const data::DataPacket& packet);
// Every row must hold exactly one value per field; values are checked as values, fitting
// them to their fields is the data set's work. An error body raises its exception.
PLATFORM_API data::DataPacket DecodeDataPacket(std::string_view body);

// --- POST /ds/v1/disconnect and answers without content ---------------------------------------
// "{}".
PLATFORM_API std::string EncodeEmptyObject();
// Accepts any JSON object; an error body raises its exception.
PLATFORM_API void DecodeEmptyAnswer(std::string_view body);

// --- GET /ds/v1/health ----------------------------------------------------------------------
struct HealthAnswer {
  std::string status;  // "ok"
  std::string version;
  std::string database;  // "sqlite" | "postgresql"
};
PLATFORM_API std::string EncodeHealthAnswer(const HealthAnswer& health);
PLATFORM_API HealthAnswer DecodeHealthAnswer(std::string_view body);

// --- errors ---------------------------------------------------------------------------------
// {"error": {"class": ..., "message": ...}}.
PLATFORM_API std::string EncodeError(std::string_view className, rtl::StringView message);
// A platform exception travels with its ClassName() and Message(); any other exception as an
// EOleException with its what() text.
PLATFORM_API std::string EncodeError(const std::exception& error);
// Raises the platform exception of that class with that message: EOleException,
// EDatabaseError, EConvertError, the variant errors, EListError, EInvalidCast, EInOutError,
// the math and integer errors, EThread, EArgumentException, EOutOfResources and the base
// Exception. A silent EAbort and any unknown class arrive as EOleException, so a failure on the
// server never passes unseen; so does EProtocolError, which locally always means a body this
// side could not read.
[[noreturn]] PLATFORM_API void RaiseRemoteError(std::string_view className, const rtl::String& message);
// When the body is an error body, raises its exception; otherwise returns. A body that is not
// a JSON object raises EProtocolError.
PLATFORM_API void RaiseIfErrorBody(std::string_view body);

}  // namespace datasnap
