/*
 * Supplies the defaulted constructor and destructor; behaviour comes from the base classes.
 */
#include "framework/SQuery.h"

namespace framework {

SQuery::SQuery() = default;
SQuery::~SQuery() = default;

}  // namespace framework
