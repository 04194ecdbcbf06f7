// A test application server in its own process, so a test can kill it in the middle of a
// call: prints "port <n>" once it listens and "call <method>" as each call starts, then serves
// until it is killed.
#include <unistd.h>

#include <cstdio>

#include "echo_app_server.h"
#include "platform/rtl/utf.h"
#include "test_http_server.h"

int main() {
  datasnap_test::TestHttpServer server([] {
    return std::make_unique<datasnap_test::EchoAppServer>([](const rtl::String& method) {
      std::printf("call %s\n", rtl::ToUtf8(method).c_str());
      std::fflush(stdout);
    });
  });
  std::printf("port %d\n", server.port());
  std::fflush(stdout);
  for (;;) pause();
}
