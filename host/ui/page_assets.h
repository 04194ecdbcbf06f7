#pragma once
// The page's files (html, css, script), built into the program so that it needs no files of
// its own at run time.
#include <string_view>

namespace host::ui {

struct PageAsset {
  std::string_view path;  // "/", "/app.js" ...
  std::string_view content_type;
  std::string_view body;
};

// The file served at `path`, nullptr when none.
const PageAsset* FindPageAsset(std::string_view path);

}  // namespace host::ui
