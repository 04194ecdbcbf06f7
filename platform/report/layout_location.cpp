/*
 * Builds the path of a layout file from the first folder that applies. Only the source folder is
 * probed for the file, so the path returned may name nothing.
 */
#include "platform/report/layout_location.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/rtl/utf.h"

namespace report {
namespace {

namespace fs = std::filesystem;

fs::path besideThisLibrary() {
  Dl_info info{};
  // The function's own address makes dladdr report the file this code was loaded from.
  if (dladdr(reinterpret_cast<const void*>(&LayoutFilePath), &info) == 0 || info.dli_fname == nullptr)
    return {};
  std::error_code ignored;
  const fs::path library = fs::canonical(info.dli_fname, ignored);
  // canonical gives an empty path on failure; inFolder then yields the bare file name, relative to
  // the working directory.
  return library.empty() ? fs::path() : library.parent_path();
}

rtl::String inFolder(const fs::path& folder, rtl::StringView fileName) {
  return rtl::FromUtf8((folder / rtl::ToUtf8(fileName)).string());
}

}  // namespace

rtl::String LayoutFilePath(rtl::StringView fileName) {
  if (const char* folder = std::getenv("INSIGNIAS_LAYOUT_DIR"); folder != nullptr && *folder != '\0')
    return inFolder(folder, fileName);
#ifdef INSIGNIAS_LAYOUT_SOURCE_DIR
  {
    const fs::path source(INSIGNIAS_LAYOUT_SOURCE_DIR);
    std::error_code ignored;
    if (fs::is_regular_file(source / rtl::ToUtf8(fileName), ignored)) return inFolder(source, fileName);
  }
#endif
  return inFolder(besideThisLibrary(), fileName);
}

}  // namespace report
