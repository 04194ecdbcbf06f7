// The web server's tests ask for no page file; the real ones are embedded into the program.
#include "host/ui/page_assets.h"

namespace host::ui {

const PageAsset* FindPageAsset(std::string_view) { return nullptr; }

}  // namespace host::ui
