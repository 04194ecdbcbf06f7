#pragma once
// The remote-server connection (a DCOM connection in the platform's terms): names the
// application server by computer, class GUID and ProgID, activates one server object through
// the class registry when it opens, and hands out that object for late-bound calls and
// provider requests.
// Requires: the thread that opens it has called CoInitialize; it is used only on that thread
// until it is closed (see apartment.h).
#include <initializer_list>
#include <memory>

#include "platform/api.h"
#include "platform/datasnap/app_server.h"
#include "platform/rtl/component.h"
#include "platform/rtl/types.h"

namespace datasnap {

class ThreadBoundServer;

class PLATFORM_API TDCOMConnection : public rtl::TComponent {
 public:
  explicit TDCOMConnection(rtl::TComponent* AOwner);
  // Closes without raising, whatever thread frees it.
  ~TDCOMConnection() override;
  const char* ClassName() const noexcept override { return "TDCOMConnection"; }

  // Empty: the server object is made in this process. Changing it, the GUID or the ProgID
  // while connected closes the connection first.
  const rtl::String& ComputerName() const noexcept { return computerName_; }
  void SetComputerName(rtl::StringView value);
  const rtl::String& ServerGUID() const noexcept { return serverGUID_; }
  void SetServerGUID(rtl::StringView value);
  const rtl::String& ServerName() const noexcept { return serverName_; }
  void SetServerName(rtl::StringView value);

  bool Connected() const noexcept { return server_ != nullptr; }
  void SetConnected(bool connected);
  // Activates the server object; does nothing when connected. Raises EOleException "CoInitialize
  // has not been called" on a thread that has not initialised its apartment, "Cannot connect,
  // <Name> must contain a valid ServerName or ServerGUID" without either, and the activation's
  // own errors (ClassRegistry, HttpAppServer). A failure leaves it closed.
  void Open();
  // Releases the server object (over the network: ends its session); does nothing when closed.
  // Requires: the thread that opened it ("La conexión pertenece a otro hilo").
  void Close();

  // The server object, opening the connection first when closed. Every call on it checks the
  // thread rule and raises when it is broken.
  IAppServer& AppServer();
  // A late-bound call on AppServer() with the variables by reference (late_bound_call.h):
  // Invoke(u"ProgramLogin", {&login, &output, &errorText}).
  ole::Variant Invoke(rtl::StringView method, std::initializer_list<ole::Variant*> args = {});

 protected:
  // The class identity that Open activates; the platform's ServerName and ServerGUID. The
  // framework's connection puts its own pair first.
  virtual rtl::String ActivationProgId() const { return serverName_; }
  virtual rtl::String ActivationClassId() const { return serverGUID_; }
  // Closes when connected, for a change of identity.
  void IdentityChanging();

 private:
  void Release() noexcept;

  rtl::String computerName_;
  rtl::String serverGUID_;
  rtl::String serverName_;
  std::unique_ptr<ThreadBoundServer> server_;
};

}  // namespace datasnap
