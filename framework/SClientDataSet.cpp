#include "framework/SClientDataSet.h"

namespace framework {

SClientDataSet::SClientDataSet(rtl::TComponent* AOwner) : data::TClientDataSet(AOwner) {}

SClientDataSet::~SClientDataSet() = default;

data::DataPacket SClientDataSet::FetchData() {
  if (remoteServer_ == nullptr || ProviderName().empty()) return data::TClientDataSet::FetchData();
  return remoteServer_->AppServer().GetRecords(ProviderName(), CommandText(), Params());
}

}  // namespace framework
