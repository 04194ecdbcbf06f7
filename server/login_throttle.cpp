#include "server/login_throttle.h"

#include <algorithm>
#include <array>
#include <thread>

namespace server {
namespace {

using dac::DataType;
using dac::Value;
using std::chrono::milliseconds;

constexpr std::int64_t kForgetAfterMs =
    std::chrono::duration_cast<milliseconds>(LoginThrottle::kForgetAfter).count();

std::string UserKey(std::string_view user) {
  user = user.substr(0, 256);
  std::string key = "u:";
  for (char c : user) key += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  while (key.size() > 2 && key.back() == ' ') key.pop_back();
  return key;
}

// An address from the transport is short; the bound keeps a key short whatever it is given.
std::string AddressKey(std::string_view address) { return "a:" + std::string(address.substr(0, 64)); }

std::int64_t DelayAfter(int failures) {
  if (failures <= 0) return 0;
  auto delay = LoginThrottle::kFirstDelay;
  for (int i = 1; i < failures && delay < LoginThrottle::kMaxDelay; ++i) delay *= 2;
  return std::min(delay, LoginThrottle::kMaxDelay).count();
}

// The counters' rows are written under the database's write lock (SQLite) or their row locks
// (PostgreSQL, taken by touching them first), so two processes never take the same turn.
class CounterTransaction {
 public:
  CounterTransaction(dac::Connection& db, const std::array<std::string, 2>& keys) : db_(db) {
    db_.begin(dac::TxMode::Immediate);
    for (const auto& key : keys) {
      auto lock = db_.prepare("UPDATE SV_INTEN SET NUM_TURN = NUM_TURN WHERE CLA_INTE = :K");
      lock->bind("K", DataType::String, Value::text(key));
      lock->step();
    }
  }
  ~CounterTransaction() { db_.rollback(); }
  void Commit() { db_.commit(); }
  CounterTransaction(const CounterTransaction&) = delete;
  CounterTransaction& operator=(const CounterTransaction&) = delete;

 private:
  dac::Connection& db_;
};

}  // namespace

LoginThrottle::LoginThrottle(Sleeper sleeper, Now now) : sleeper_(std::move(sleeper)), now_(std::move(now)) {
  if (!sleeper_) sleeper_ = [](milliseconds d) { std::this_thread::sleep_for(d); };
  if (!now_)
    now_ = [] {
      return std::chrono::duration_cast<milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
    };
}

LoginThrottle::Counter LoginThrottle::Read(dac::Connection& db, const std::string& key, std::int64_t now) {
  auto st = db.prepare("SELECT NUM_FALL, NUM_ULTI, NUM_TURN FROM SV_INTEN WHERE CLA_INTE = :K");
  st->bind("K", DataType::String, Value::text(key));
  if (st->step() != dac::StepResult::Row) return {};
  Counter counter{static_cast<int>(st->value(0).as_integer()), st->value(1).as_integer(),
                  st->value(2).as_integer()};
  if (now - counter.last > kForgetAfterMs) return {};
  return counter;
}

void LoginThrottle::Write(dac::Connection& db, const std::string& key, const Counter& counter) {
  auto st = db.prepare(
      "INSERT INTO SV_INTEN (CLA_INTE, NUM_FALL, NUM_ULTI, NUM_TURN) VALUES (:K, :F, :U, :T) ON CONFLICT "
      "(CLA_INTE) DO UPDATE SET NUM_FALL = excluded.NUM_FALL, NUM_ULTI = excluded.NUM_ULTI, NUM_TURN = "
      "excluded.NUM_TURN");
  st->bind("K", DataType::String, Value::text(key));
  st->bind("F", DataType::Integer, Value::integer(counter.failures));
  st->bind("U", DataType::LargeInt, Value::integer(counter.last));
  st->bind("T", DataType::LargeInt, Value::integer(counter.turn));
  st->step();
}

milliseconds LoginThrottle::Take(dac::Connection& db, std::string_view user, std::string_view address,
                                 bool take) {
  const std::array<std::string, 2> keys{UserKey(user), AddressKey(address)};
  const std::int64_t now = now_();
  // The usual case, no failures: one read and nothing written.
  bool owed = false;
  for (const auto& key : keys) owed = owed || Read(db, key, now).failures > 0;
  if (!owed) return milliseconds(0);

  std::optional<CounterTransaction> transaction;
  if (take) transaction.emplace(db, keys);
  std::int64_t wait = 0;
  std::array<Counter, 2> counters;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    counters[i] = Read(db, keys[i], now);
    if (counters[i].failures == 0) continue;
    const std::int64_t turn = std::max(now, counters[i].turn);
    if (turn - now > kMaxDelay.count()) return milliseconds(-1);
    wait = std::max(wait, turn - now);
    counters[i].turn = turn + DelayAfter(counters[i].failures);
  }
  if (!take) return milliseconds(wait);
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (counters[i].failures > 0) Write(db, keys[i], counters[i]);
  transaction->Commit();
  return milliseconds(wait);
}

bool LoginThrottle::Wait(dac::Connection& db, std::string_view user, std::string_view address) {
  const auto wait = Take(db, user, address, true);
  if (wait.count() < 0) return false;
  if (wait.count() > 0) sleeper_(wait);
  return true;
}

milliseconds LoginThrottle::DelayFor(dac::Connection& db, std::string_view user, std::string_view address) {
  return Take(db, user, address, false);
}

void LoginThrottle::RecordFailure(dac::Connection& db, std::string_view user, std::string_view address) {
  const std::array<std::string, 2> keys{UserKey(user), AddressKey(address)};
  const std::int64_t now = now_();
  CounterTransaction transaction(db, keys);
  for (const auto& key : keys) {
    auto counter = Read(db, key, now);
    // Counting stops where the delay stops growing.
    counter.failures = std::min(counter.failures + 1, 16);
    counter.last = now;
    counter.turn = std::max(counter.turn, now + DelayAfter(counter.failures));
    Write(db, key, counter);
  }
  auto forget = db.prepare("DELETE FROM SV_INTEN WHERE NUM_ULTI < :OLD");
  forget->bind("OLD", DataType::LargeInt, Value::integer(now - kForgetAfterMs));
  forget->step();
  transaction.Commit();
}

void LoginThrottle::RecordSuccess(dac::Connection& db, std::string_view user) {
  auto st = db.prepare("DELETE FROM SV_INTEN WHERE CLA_INTE = :K");
  st->bind("K", DataType::String, Value::text(UserKey(user)));
  st->step();
}

}  // namespace server
