#include "framework/SDCOMConnection.h"

namespace framework {

SDCOMConnection::SDCOMConnection(rtl::TComponent* AOwner) : datasnap::TDCOMConnection(AOwner) {}

SDCOMConnection::~SDCOMConnection() = default;

void SDCOMConnection::SetSServerGUID(rtl::StringView value) {
  if (value == sServerGUID_) return;
  IdentityChanging();
  sServerGUID_ = rtl::String(value);
}

void SDCOMConnection::SetSServerName(rtl::StringView value) {
  if (value == sServerName_) return;
  IdentityChanging();
  sServerName_ = rtl::String(value);
}

rtl::String SDCOMConnection::ActivationProgId() const {
  return sServerName_.empty() ? datasnap::TDCOMConnection::ActivationProgId() : sServerName_;
}

rtl::String SDCOMConnection::ActivationClassId() const {
  return sServerGUID_.empty() ? datasnap::TDCOMConnection::ActivationClassId() : sServerGUID_;
}

}  // namespace framework
