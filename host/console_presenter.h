#pragma once
// The command-line host's side of the window system: it notes every message box and error the
// module shows, answers each box with its first button, and hands report previews on.
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/window_api.h"

namespace host {

struct ShownBox {
  std::string text;  // UTF-8, line breaks as "\n"
  std::string caption;
  int32_t flags;
  bool is_error() const;
};

class ConsolePresenter {
 public:
  // Installs itself with ZwSetPresenter; the destructor removes it.
  ConsolePresenter();
  ~ConsolePresenter();
  ConsolePresenter(const ConsolePresenter&) = delete;
  ConsolePresenter& operator=(const ConsolePresenter&) = delete;

  std::vector<ShownBox> boxes;
  std::vector<std::string> errors;  // the standard error display's messages
  // Called with each box after it is noted, before it is answered.
  std::function<void(const ShownBox&)> on_box;
  // Called with the report of each preview, while it lives.
  std::function<void(void* report)> on_preview;

 private:
  static int32_t OnMessageBox(void* user, const char16_t* text, const char16_t* caption, int32_t flags);
  static void OnShowError(void* user, const char16_t* message, const char* class_name);
  static void OnPreview(void* user, void* report);
};

// UTF-16 text of the module as UTF-8 with its carriage returns as line breaks.
std::string Readable(const char16_t* text);

}  // namespace host
