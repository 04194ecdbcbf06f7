// The entry point of libZInsCalcBD.so, the in-process server library that the class registry
// loads for "ZInsCalcBD.ZInsCalc" (contract in platform/datasnap/app_server.h).
#include <memory>

#include "platform/datasnap/app_server.h"
#include "platform/rtl/strings.h"
#include "server/class_ids.h"
#include "server/local_server_object.h"

extern "C" __attribute__((visibility("default"))) int ZCreateServerObject(const char16_t* progId,
                                                                          const char16_t* classId,
                                                                          datasnap::IAppServer** out) {
  try {
    if (out == nullptr) return 2;
    const rtl::StringView prog = progId ? progId : u"";
    const rtl::StringView guid = classId ? classId : u"";
    const bool served =
        prog.empty() ? rtl::SameText(guid, server::kLocalClassId) : rtl::SameText(prog, server::kLocalProgId);
    if (!served) return 1;
    // The caller owns the object and deletes it through the virtual destructor.
    *out = std::make_unique<server::LocalServerObject>().release();
    return 0;
  } catch (...) {
    return 2;
  }
}
