// The command line of insignias-server, and the rule that only loopback listens without TLS.
#include "server/server_options.h"

#include <gtest/gtest.h>

#include <vector>

#include "server/database.h"

namespace {

server::ParsedCommandLine Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "insignias-server");
  return server::ParseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(ServerOptions, DefaultsToLoopbackOn8211) {
  const auto p = Parse({});
  ASSERT_FALSE(p.exit_code);
  EXPECT_EQ(p.options.host, "127.0.0.1");
  EXPECT_EQ(p.options.port, 8211);
  EXPECT_FALSE(p.options.init_demo);
}

TEST(ServerOptions, ReadsTheListenAddressTheDatabaseAndTheDemoSize) {
  const auto p = Parse({"--listen", "127.0.0.1:0", "--database", "postgresql://x@h/db", "--init-demo", "25"});
  ASSERT_FALSE(p.exit_code) << p.message;
  EXPECT_EQ(p.options.port, 0);
  EXPECT_EQ(p.options.database, "postgresql://x@h/db");
  EXPECT_EQ(p.options.init_demo, 25);
  EXPECT_EQ(Parse({"--listen", "[::1]:9000"}).options.host, "::1");
}

TEST(ServerOptions, ListeningBeyondLoopbackNeedsTlsOrInsecure) {
  const auto refused = Parse({"--listen", "0.0.0.0:8211"});
  ASSERT_EQ(refused.exit_code, 2);
  EXPECT_NE(refused.message.find("--insecure"), std::string::npos);
  EXPECT_FALSE(Parse({"--listen", "0.0.0.0:8211", "--insecure"}).exit_code);
  EXPECT_EQ(Parse({"--listen", "localhost:8211"}).exit_code, std::nullopt);
}

TEST(ServerOptions, RefusesWhatItCannotRead) {
  EXPECT_EQ(Parse({"--listen", "8211"}).exit_code, 2);
  EXPECT_EQ(Parse({"--listen", "h:99999"}).exit_code, 2);
  EXPECT_NE(Parse({"--init-demo", "-3"}).exit_code.value_or(0), 0);
  EXPECT_NE(Parse({"--no-such-option"}).exit_code.value_or(0), 0);
  const auto proxy = Parse({"--trusted-proxy", "balancer.example"});
  EXPECT_EQ(proxy.exit_code, 2);
  EXPECT_NE(proxy.message.find("--trusted-proxy espera una dirección IP"), std::string::npos)
      << proxy.message;
}

TEST(ServerOptions, TrustedProxiesAreIpAddressesAndRepeat) {
  const auto p = Parse({"--trusted-proxy", "10.0.0.5", "--trusted-proxy", "::1"});
  ASSERT_FALSE(p.exit_code) << p.message;
  EXPECT_EQ(p.options.trusted_proxies, (std::vector<std::string>{"10.0.0.5", "::1"}));
  EXPECT_TRUE(Parse({}).options.trusted_proxies.empty());
}

TEST(ServerOptions, HelpNamesEveryOption) {
  const auto p = Parse({"--help"});
  ASSERT_EQ(p.exit_code, 0);
  for (const char* option :
       {"--listen", "--database", "--init-demo", "--tls-cert", "--tls-key", "--insecure", "--trusted-proxy"})
    EXPECT_NE(p.message.find(option), std::string::npos) << option;
}

TEST(DatabaseTarget, HidesPasswordsInWhatItShows) {
  EXPECT_EQ(server::WithoutPassword("postgresql://user:secret@host:5432/db"),
            "postgresql://user:***@host:5432/db");
  EXPECT_EQ(server::WithoutPassword("postgresql://host/db?password=secret&x=1"),
            "postgresql://host/db?password=***&x=1");
  EXPECT_EQ(server::WithoutPassword("/var/lib/insignias.db"), "/var/lib/insignias.db");
  EXPECT_TRUE(server::IsPostgresTarget("postgres://h/db"));
  EXPECT_FALSE(server::IsPostgresTarget("/tmp/postgresql://x"));
}

}  // namespace
