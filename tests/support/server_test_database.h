#pragma once
// An SQLite database for suites that run the in-process server object on it: every schema
// group, the suite's own rows, and users whose passwords are hashed with the cheapest
// settings (real hashing is slow on purpose; a test database does not need it).
#include <sodium.h>

#include <initializer_list>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "platform/dac/connection.h"
#include "platform/rtl/utf.h"
#include "schema/schema_version.h"
#include "support/sqlite_temp_file.h"

namespace test_support {

inline std::string CheapPasswordHash(rtl::StringView password) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium");
  const std::string text = rtl::ToUtf8(password);
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, text.data(), text.size(), crypto_pwhash_OPSLIMIT_MIN,
                        crypto_pwhash_MEMLIMIT_MIN) != 0)
    throw std::runtime_error("crypto_pwhash_str");
  return hash;
}

class ServerTestDatabase {
 public:
  // rows: INSERT statements run in order; users: active users of type ADM, all with password.
  ServerTestDatabase(std::span<const char* const> rows, std::initializer_list<const char*> users,
                     rtl::StringView password) {
    auto db = file_.open();
    schema::Initialise(*db);
    for (const char* sql : rows) db->execute(sql);
    const std::string hash = CheapPasswordHash(password);
    for (const char* user : users) {
      auto st = db->prepare(
          "INSERT INTO GN_USUAR (COD_USUA, NOM_USUA, PAS_HASH, TIP_USUA, ACT_ESTA) VALUES (:C, :C, :H, "
          "'ADM', 'A')");
      st->bind("C", dac::DataType::String, dac::Value::text(user));
      st->bind("H", dac::DataType::String, dac::Value::text(hash));
      st->step();
    }
  }
  std::string path() const { return file_.path().string(); }
  std::unique_ptr<dac::Connection> Open() const { return file_.open(); }

 private:
  SqliteTempFile file_;
};

}  // namespace test_support
