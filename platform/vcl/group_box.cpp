#include "platform/vcl/group_box.h"

namespace vcl {

TGroupBox::TGroupBox(rtl::TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 185, 105); }

}  // namespace vcl
