#include "platform/dac/ad_connection.h"

#include <algorithm>
#include <exception>

#include "platform/dac/ad_query.h"
#include "platform/dac/open.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/utf.h"

namespace dac {

namespace {
constexpr char16_t kDriverId[] = u"DriverID";
}

TADConnection::TADConnection(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {}

TADConnection::~TADConnection() {
  try {
    Close();
  } catch (...) {
    // A query's close handler failed; the connection goes anyway.
  }
  for (TADQuery* query : queries_) query->connection_ = nullptr;
}

rtl::String TADConnection::DriverName() const { return rtl::Trim(params_.Values(kDriverId)); }

void TADConnection::SetDriverName(rtl::StringView driverName) {
  const rtl::String line = rtl::String(kDriverId) + u"=" + rtl::String(driverName);
  const int index = params_.IndexOfName(kDriverId);
  if (index >= 0)
    params_.SetStrings(index, line);
  else
    params_.Add(line);
}

ConnectionParams TADConnection::DriverParams() const {
  ConnectionParams params;
  for (const rtl::String& line : params_) {
    const auto equals = line.find(u'=');
    if (equals == rtl::String::npos) continue;
    const std::string name = rtl::ToUtf8(rtl::Trim(rtl::StringView(line).substr(0, equals)));
    if (name.empty() || SameName(name, "DriverID")) continue;
    // The first line of a name counts, as Values reads it.
    params.emplace(name, rtl::ToUtf8(rtl::StringView(line).substr(equals + 1)));
  }
  return params;
}

void TADConnection::SetConnected(bool connected) {
  if (connected)
    Open();
  else
    Close();
}

void TADConnection::Open() {
  if (Connected()) return;
  const rtl::String driver = DriverName();
  if (driver.empty()) throw rtl::EDatabaseError(u"The connection has no driver: set DriverID");
  connection_ = dac::Open(rtl::ToUtf8(driver), DriverParams());
  if (!AfterConnect) return;
  try {
    AfterConnect(this);
  } catch (...) {
    // A session its after-connect statements did not set up is not used.
    connection_.reset();
    throw;
  }
}

void TADConnection::Close() {
  if (!Connected()) return;
  // Queries may detach themselves while they close; the connection goes even when a query's
  // close handler raises, and the first such error is raised afterwards.
  std::exception_ptr failure;
  const std::vector<TADQuery*> queries = queries_;
  for (TADQuery* query : queries) {
    try {
      query->ConnectionClosing();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  try {
    connection_->rollback();
  } catch (const rtl::Exception&) {
    // Ending the session below rolls back all the same.
  }
  connection_.reset();
  if (failure) std::rethrow_exception(failure);
}

int TADConnection::ExecSQL(rtl::StringView sql) {
  return static_cast<int>(Driver().execute(rtl::ToUtf8(sql)));
}

void TADConnection::StartTransaction() { Driver().begin(); }

void TADConnection::Commit() {
  if (!Connected()) throw rtl::EDatabaseError(u"No transaction is active");
  connection_->commit();
}

void TADConnection::Rollback() {
  if (Connected()) connection_->rollback();
}

bool TADConnection::InTransaction() const { return Connected() && connection_->in_transaction(); }

Connection& TADConnection::Driver() {
  Open();
  return *connection_;
}

void TADConnection::Attach(TADQuery* query) {
  if (std::find(queries_.begin(), queries_.end(), query) == queries_.end()) queries_.push_back(query);
}

void TADConnection::Detach(TADQuery* query) noexcept { std::erase(queries_, query); }

}  // namespace dac
