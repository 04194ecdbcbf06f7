#pragma once
// The identity of this module's application servers, fixed at deployment: the load stores it
// in the session globals and the server-constant exports hand it to the host.
#include "platform/rtl/types.h"

namespace entry {

// The remote data module reached over DCOM.
inline constexpr const rtl::Char* kServerGUID = u"{E54B32E1-E87D-460C-9817-8FB0D0D0416C}";
inline constexpr const rtl::Char* kServerName = u"ZInsCalc.ZInsCalcDmr";
// The local server object (any other protocol) and its assembly's public key token.
inline constexpr const rtl::Char* kServerGUIDNet = u"{A1F611E9-6D5A-4500-BB5D-9277FCDC8651}";
inline constexpr const rtl::Char* kServerNameNet = u"ZInsCalcBD.ZInsCalc";
inline constexpr const rtl::Char* kPublicKeyToken = u"3f2a9c41d07b5e86";

}  // namespace entry
