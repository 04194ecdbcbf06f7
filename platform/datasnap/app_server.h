#pragma once
// The application server as its callers hold it, whether it answers over the network or runs
// in this process: late-bound method calls with every argument by reference, and the rows a
// provider gives for a command text.
#include <span>

#include "platform/api.h"
#include "platform/data/data_packet.h"
#include "platform/data/params.h"
#include "platform/ole/variant.h"
#include "platform/rtl/types.h"

namespace datasnap {

class PLATFORM_API IAppServer {
 public:
  IAppServer() = default;
  IAppServer(const IAppServer&) = delete;
  IAppServer& operator=(const IAppServer&) = delete;
  virtual ~IAppServer();

  // Calls `method` with `args` by reference: whatever the method leaves in an argument is in
  // the caller's variant when the call returns. A method the server does not have, or a call
  // that fails, raises (over the network: the server's exception class and message); a method
  // that reports a failure through its result returns normally.
  virtual ole::Variant Invoke(const rtl::String& method, std::span<ole::Variant> args) = 0;

  // The structure and rows that `provider` gives for the command text and parameters. An
  // unknown provider or a failing statement raises (EDatabaseError from the provider).
  virtual data::DataPacket GetRecords(const rtl::String& provider, const rtl::String& commandText,
                                      const data::TParams& params) = 0;
};

}  // namespace datasnap

// An in-process server library (lib<ProgID's first part>.so, see ClassRegistry) exports:
//
//   extern "C" int ZCreateServerObject(const char16_t* progId, const char16_t* classId,
//                                      datasnap::IAppServer** out);
//
// progId and classId are NUL-terminated UTF-16 (classId may be empty). On success it stores a
// new object made with `new` in *out (the caller frees it with delete through the virtual
// destructor) and returns 0. A class it does not serve returns 1 with *out untouched; any
// other failure returns another non-zero value. It must not let an exception out. The library
// stays loaded for the rest of the process, and it must link the same libplatform.so.
using ZCreateServerObjectFn = int (*)(const char16_t* progId, const char16_t* classId,
                                      datasnap::IAppServer** out);
