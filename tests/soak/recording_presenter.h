#pragma once
// The host's side of the window system for a soak: installed while it lives, it notes every
// box and error the module shows (answering each box with OK) and writes every report handed
// to the preview as PDF and text into one folder, replacing the previous ones, as a host does.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace soak {

class RecordingPresenter {
 public:
  explicit RecordingPresenter(std::filesystem::path reportFolder);
  // Removes the presenter.
  ~RecordingPresenter();
  RecordingPresenter(const RecordingPresenter&) = delete;
  RecordingPresenter& operator=(const RecordingPresenter&) = delete;

  std::vector<std::string> boxes;   // texts, UTF-8
  std::vector<std::string> errors;  // messages of the error display, UTF-8
  int reports = 0;                  // previews whose PDF and text were both written

 private:
  static int32_t OnMessageBox(void* user, const char16_t* text, const char16_t* caption, int32_t flags);
  static void OnShowError(void* user, const char16_t* message, const char* className);
  static void OnPreview(void* user, void* report);

  std::filesystem::path folder_;
};

}  // namespace soak
