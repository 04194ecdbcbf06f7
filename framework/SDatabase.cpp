#include "framework/SDatabase.h"

#include "framework/ConnectionDefinitions.h"
#include "framework/Ugnproce.h"
#include "platform/rtl/exceptions.h"

namespace framework {

SDatabase::SDatabase(rtl::TComponent* AOwner) : dac::TADConnection(AOwner) {}
SDatabase::~SDatabase() = default;

void SDatabase::LoadDefinition(rtl::StringView alias) {
  if (Connected()) throw rtl::EDatabaseError(u"Cannot change the definition of an open connection");
  // Assigned only once the read has returned, so a read that throws leaves Params unchanged.
  Params() = ReadConnectionDefinition(alias);
}

void SDatabase::LoadDefinition() { LoadDefinition(gStAliasCnx); }

}  // namespace framework
