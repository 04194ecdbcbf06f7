#include "framework/SQuery.h"

namespace framework {

SQuery::SQuery(rtl::TComponent* AOwner) : dac::TADQuery(AOwner) {}
SQuery::~SQuery() = default;

}  // namespace framework
