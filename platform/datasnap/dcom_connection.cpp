#include "platform/datasnap/dcom_connection.h"

#include "platform/datasnap/apartment.h"
#include "platform/datasnap/class_registry.h"
#include "platform/datasnap/late_bound_call.h"
#include "platform/datasnap/thread_bound_server.h"
#include "platform/rtl/exceptions.h"

namespace datasnap {

TDCOMConnection::TDCOMConnection(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {}

// Skips Close, because its thread check can raise and an exception leaving a destructor ends the
// program.
TDCOMConnection::~TDCOMConnection() { Release(); }

void TDCOMConnection::IdentityChanging() {
  if (Connected()) Close();
}

void TDCOMConnection::SetComputerName(rtl::StringView value) {
  if (value == computerName_) return;
  // Runs before the assignment: if Close raises on the wrong thread, the old name stays with the
  // connection that is still open.
  IdentityChanging();
  computerName_ = rtl::String(value);
}

void TDCOMConnection::SetServerGUID(rtl::StringView value) {
  if (value == serverGUID_) return;
  IdentityChanging();
  serverGUID_ = rtl::String(value);
}

void TDCOMConnection::SetServerName(rtl::StringView value) {
  if (value == serverName_) return;
  IdentityChanging();
  serverName_ = rtl::String(value);
}

void TDCOMConnection::SetConnected(bool connected) {
  if (connected)
    Open();
  else
    Close();
}

void TDCOMConnection::Open() {
  if (Connected()) return;
  CheckCoInitialized();
  const rtl::String progId = ActivationProgId();
  const rtl::String classId = ActivationClassId();
  // Either identity is enough; both are passed on, even when one is empty.
  if (progId.empty() && classId.empty())
    throw rtl::EOleException(u"Cannot connect, " +
                             (Name().empty() ? rtl::String(u"TDCOMConnection") : Name()) +
                             u" must contain a valid ServerName or ServerGUID");
  // server_ is assigned last, so an activation that raises leaves Connected() false.
  server_ = std::make_unique<ThreadBoundServer>(ClassRegistry::CreateObject(computerName_, progId, classId));
}

void TDCOMConnection::Close() {
  if (!Connected()) return;
  server_->CheckThread();
  Release();
}

void TDCOMConnection::Release() noexcept { server_.reset(); }

IAppServer& TDCOMConnection::AppServer() {
  if (!Connected()) Open();
  server_->CheckUsable();
  return *server_;
}

ole::Variant TDCOMConnection::Invoke(rtl::StringView method, std::initializer_list<ole::Variant*> args) {
  return datasnap::Invoke(AppServer(), method, args);
}

}  // namespace datasnap
