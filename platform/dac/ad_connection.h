#pragma once
// The direct database connection components work with: a driver identifier and NAME=VALUE
// settings, opened on demand by the first query that needs it, with an after-connect event and
// the type-mapping rules its queries apply. The password among the settings is never logged,
// shown or put into an error message.
// Requires: used from one thread at a time.
#include <functional>
#include <memory>
#include <vector>

#include "platform/api.h"
#include "platform/dac/connection.h"
#include "platform/dac/connection_params.h"
#include "platform/dac/format_options.h"
#include "platform/rtl/component.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/types.h"

namespace dac {

class TADConnection;
class TADQuery;

using TADConnectionNotifyEvent = std::function<void(TADConnection* Sender)>;

class PLATFORM_API TADConnection : public rtl::TComponent {
 public:
  explicit TADConnection(rtl::TComponent* AOwner = nullptr);
  // Closes the connection; queries still pointing at it lose it (their Connection becomes null).
  ~TADConnection() override;
  const char* ClassName() const noexcept override { return "TADConnection"; }

  // The driver identifier, kept as the DriverID line of Params: "SQLITE", "PG", or the
  // module's "MSSQL" and "ORA", which no driver of this system runs yet.
  rtl::String DriverName() const;
  void SetDriverName(rtl::StringView driverName);
  // Settings as NAME=VALUE lines (Database, Server, Port, User_Name, Password and each driver's
  // own). They take effect at the next connect.
  rtl::TStringList& Params() noexcept { return params_; }
  const rtl::TStringList& Params() const noexcept { return params_; }
  // There is no login dialog here: the connection always signs in with Params.
  bool LoginPrompt() const noexcept { return loginPrompt_; }
  void SetLoginPrompt(bool loginPrompt) noexcept { loginPrompt_ = loginPrompt; }

  bool Connected() const noexcept { return connection_ != nullptr; }
  void SetConnected(bool connected);
  // Connects and runs AfterConnect once. A failure of either leaves the connection closed and
  // reaches the caller: an unknown driver, or "MSSQL"/"ORA", raise EDatabaseError.
  void Open();
  // Closes every query on this connection first; an open transaction is rolled back.
  void Close();

  TADConnectionNotifyEvent AfterConnect;

  // Runs one statement without parameters (connecting first when needed) and returns the rows
  // it inserted, updated or deleted.
  int ExecSQL(rtl::StringView sql);

  // Raise EDatabaseError as the driver does (a second StartTransaction, Commit without one).
  void StartTransaction();
  void Commit();
  // Does nothing without a transaction.
  void Rollback();
  bool InTransaction() const;

  // Map rules of the queries on this connection that have no rules of their own.
  TADFormatOptions& FormatOptions() noexcept { return formatOptions_; }
  const TADFormatOptions& FormatOptions() const noexcept { return formatOptions_; }

  // The driver connection, connecting first when needed.
  Connection& Driver();

 private:
  friend class TADQuery;
  void Attach(TADQuery* query);
  void Detach(TADQuery* query) noexcept;
  ConnectionParams DriverParams() const;

  rtl::TStringList params_;
  bool loginPrompt_ = false;
  TADFormatOptions formatOptions_;
  std::unique_ptr<Connection> connection_;
  std::vector<TADQuery*> queries_;
};

}  // namespace dac
