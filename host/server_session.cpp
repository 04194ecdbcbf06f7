#include "host/server_session.h"

#include <stdexcept>

#include "host/console_presenter.h"
#include "host/module_library.h"
#include "host/program_paths.h"
#include "host/session_settings.h"

namespace host {

struct ServerSession::Module {
  ConsolePresenter presenter;
  std::unique_ptr<ModuleLibrary> library;
};

ServerSession::ServerSession(const Settings& settings, const std::string& password)
    : module_(std::make_unique<Module>()) {
  module_->library = std::make_unique<ModuleLibrary>(
      settings.module.empty() ? FindShippedFile("libCInsCalc.so").string() : settings.module);
  if (module_->library->Load(SessionFor(settings, password)) == 0) {
    const auto& shown = module_->presenter;
    if (!shown.errors.empty()) throw std::runtime_error(shown.errors.back());
    if (!shown.boxes.empty()) throw std::runtime_error(shown.boxes.back().text);
    throw std::runtime_error("el módulo no se pudo cargar");
  }
  reader_ = std::make_unique<ServerReader>();
}

// The reader goes first, while the module's session still exists.
ServerSession::~ServerSession() { reader_.reset(); }

}  // namespace host
