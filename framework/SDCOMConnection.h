#pragma once
// The host framework's connection to the application server: the platform's DCOM connection
// with the framework's own server GUID, server name and public-key-token settings, which name
// the local (.NET) server beside the platform's properties.
#include "framework/api.h"
#include "platform/datasnap/dcom_connection.h"

namespace framework {

class FRAMEWORK_API SDCOMConnection : public datasnap::TDCOMConnection {
 public:
  explicit SDCOMConnection(rtl::TComponent* AOwner);
  ~SDCOMConnection() override;
  const char* ClassName() const noexcept override { return "SDCOMConnection"; }

  // The framework's own class identity: when set, it is what Open activates, in place of the
  // platform's ServerGUID and ServerName. Changing it while connected closes the connection.
  const rtl::String& SServerGUID() const noexcept { return sServerGUID_; }
  void SetSServerGUID(rtl::StringView value);
  const rtl::String& SServerName() const noexcept { return sServerName_; }
  void SetSServerName(rtl::StringView value);
  // The local server assembly's public key token (16 hexadecimal digits, or empty); kept for
  // the framework's callers.
  const rtl::String& SPublicKeyToken() const noexcept { return sPublicKeyToken_; }
  void SetSPublicKeyToken(rtl::StringView value) { sPublicKeyToken_ = rtl::String(value); }

 protected:
  rtl::String ActivationProgId() const override;
  rtl::String ActivationClassId() const override;

 private:
  rtl::String sServerGUID_;
  rtl::String sServerName_;
  rtl::String sPublicKeyToken_;
};

}  // namespace framework
