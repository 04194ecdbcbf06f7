/*
 * Cuts names into folder, file name and extension. All three extractors rest on FolderLength, so
 * folder plus name gives back the input.
 */
#include "platform/rtl/file_names.h"

#include "platform/rtl/path_mapping.h"

namespace rtl {
namespace {

bool IsSeparator(Char c) { return c == u'\\' || c == u'/'; }

// Length of the folder part, delimiter included.
std::size_t FolderLength(StringView fileName) {
  for (std::size_t i = fileName.size(); i > 0; --i)
    if (IsSeparator(fileName[i - 1])) return i;
  // Without a separator the colon of a Windows drive still ends the folder: "C:a.txt" splits into
  // "C:" and "a.txt".
  return IsWindowsPath(fileName) && fileName.size() >= 2 && fileName[1] == u':' ? 2 : 0;
}

}  // namespace

String ExtractFilePath(StringView fileName) { return String(fileName.substr(0, FolderLength(fileName))); }

String ExtractFileName(StringView fileName) { return String(fileName.substr(FolderLength(fileName))); }

String ExtractFileExt(StringView fileName) {
  // Searching only the name leaves out a dot in the folder: "a.b\c" has no extension.
  const StringView name = fileName.substr(FolderLength(fileName));
  const std::size_t dot = name.rfind(u'.');
  return dot == StringView::npos ? String() : String(name.substr(dot));
}

String IncludeTrailingPathDelimiter(StringView path) {
  String result(path);
  if (!result.empty() && IsSeparator(result.back())) return result;
  const bool posix =
      !IsWindowsPath(path) && path.find(u'\\') == StringView::npos && path.find(u'/') != StringView::npos;
  result += posix ? u'/' : u'\\';
  return result;
}

}  // namespace rtl
