#include "raw_protocol.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/datasnap/json_codec.h"
#include "platform/ole/variant.h"
#include "platform/rtl/utf.h"
#include "server/class_ids.h"
#include "server_fixture.h"
#include "support/raw_connection.h"

namespace server_test {

std::string PostRequest(int port, const std::string& path, const std::string& body,
                        const std::string& headers) {
  return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nContent-Type: application/json\r\nConnection: close\r\n" + headers +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string Exchange(int port, const std::string& request, const std::string& source) {
  test_support::RawConnection connection(port, source);
  EXPECT_TRUE(connection.connected()) << "from " << source;
  if (!connection.connected() || !connection.Send(request)) return {};
  return connection.ReadToClose();
}

std::string BodyOf(const std::string& answer) {
  const auto end = answer.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

RawLogin LogInRaw(int port, rtl::StringView user, rtl::StringView password, const std::string& headers,
                  const std::string& source) {
  RawLogin login;
  const std::string connect = datasnap::EncodeConnectRequest({server::kRemoteProgId, server::kRemoteClassId});
  const std::string connected = Exchange(port, PostRequest(port, "/ds/v1/connect", connect, headers), source);
  if (test_support::StatusOf(connected) != 200) {
    ADD_FAILURE() << connected;
    return login;
  }
  login.token = datasnap::DecodeConnectAnswer(BodyOf(connected));
  std::vector<ole::Variant> args{LoginRecord(user, password, 1), ole::VarArrayCreate(0, -1), rtl::String()};
  const std::string called =
      Exchange(port,
               PostRequest(port, "/ds/v1/call", datasnap::EncodeCallRequest(u"ProgramLogin", args),
                           "X-Connection: " + login.token + "\r\n" + headers),
               source);
  const auto answer = datasnap::DecodeCallAnswer(BodyOf(called));
  login.status = answer.result.AsInteger();
  if (answer.args.size() > 2) login.error = rtl::ToUtf8(answer.args[2].AsString());
  return login;
}

}  // namespace server_test
