#include "platform/rtl/object.h"

namespace rtl {

TObject::~TObject() = default;

}  // namespace rtl
