#pragma once
// The classes this application server serves, as clients activate them.

namespace server {

// The remote data module on a server computer, reached over HTTP ("DCOM" protocol).
inline constexpr char16_t kRemoteProgId[] = u"ZInsCalc.ZInsCalcDmr";
inline constexpr char16_t kRemoteClassId[] = u"{E54B32E1-E87D-460C-9817-8FB0D0D0416C}";
// The local server object in libZInsCalcBD.so (any other protocol).
inline constexpr char16_t kLocalProgId[] = u"ZInsCalcBD.ZInsCalc";
inline constexpr char16_t kLocalClassId[] = u"{A1F611E9-6D5A-4500-BB5D-9277FCDC8651}";

}  // namespace server
