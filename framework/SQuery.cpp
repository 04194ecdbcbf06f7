#include "framework/SQuery.h"

namespace framework {

SQuery::SQuery(vcl::TComponent* AOwner) : dac::TADQuery(AOwner) {}
SQuery::~SQuery() = default;

}  // namespace framework
