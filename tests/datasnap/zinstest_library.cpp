// An in-process server library for activation tests: libZInsTest.so serves the echo object
// for the ProgID "ZInsTest.Echo" (with its class GUID or none).
#include <new>

#include "echo_app_server.h"

extern "C" __attribute__((visibility("default"))) int ZCreateServerObject(const char16_t* progId,
                                                                          const char16_t* classId,
                                                                          datasnap::IAppServer** out) {
  try {
    const std::u16string_view prog(progId ? progId : u"");
    const std::u16string_view cls(classId ? classId : u"");
    if (prog != datasnap_test::kEchoProgId || !(cls.empty() || cls == datasnap_test::kEchoClassId)) return 1;
    *out = new datasnap_test::EchoAppServer();
    return 0;
  } catch (...) {
    return 2;
  }
}
