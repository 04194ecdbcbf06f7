#pragma once
// The host framework's client data set: the platform's client data set with the framework's
// settings Company and SAuditFields, whose rows come from a provider of the application server
// through its remote-server connection.
#include "framework/api.h"
#include "platform/data/client_data_set.h"
#include "platform/datasnap/dcom_connection.h"

namespace framework {

class FRAMEWORK_API SClientDataSet : public data::TClientDataSet {
 public:
  explicit SClientDataSet(rtl::TComponent* AOwner = nullptr);
  ~SClientDataSet() override;

  // The connection whose server serves ProviderName; not owned, it must outlive the data set's
  // use of it. Changing it leaves an open data set as it is.
  datasnap::TDCOMConnection* RemoteServer() const noexcept { return remoteServer_; }
  void SetRemoteServer(datasnap::TDCOMConnection* connection) noexcept { remoteServer_ = connection; }

  // The company the data set works for; 0 unless set.
  rtl::SmallInt Company() const noexcept { return company_; }
  void SetCompany(rtl::SmallInt company) noexcept { company_ = company; }
  // The framework's audit-fields flag; false unless set. Kept for the data set's callers.
  bool SAuditFields() const noexcept { return auditFields_; }
  void SetSAuditFields(bool auditFields) noexcept { auditFields_ = auditFields; }

 protected:
  // Open without loaded data asks the provider, through RemoteServer's application server
  // (connecting it when closed), for the rows of CommandText with Params. The packet gives the
  // structure; persistent fields bind to its columns by name and keep their own settings. No
  // RemoteServer or no ProviderName raises EDatabaseError "Missing data provider or data
  // packet"; the provider's and the connection's errors reach the caller as they come, and the
  // data set stays closed.
  data::DataPacket FetchData() override;

 private:
  datasnap::TDCOMConnection* remoteServer_ = nullptr;
  rtl::SmallInt company_ = 0;
  bool auditFields_ = false;
};

}  // namespace framework
