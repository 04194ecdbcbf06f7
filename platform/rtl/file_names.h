#pragma once
// Splitting file names into folder, name and extension, for Windows names ("C:\Temp\a.txt")
// and POSIX names alike: "\" and "/" both separate, and so does the ":" of a drive.
#include "platform/api.h"
#include "platform/rtl/types.h"

namespace rtl {

// The folder with its trailing delimiter ("C:\Temp\" of "C:\Temp\Informe.txt"); "" without one.
PLATFORM_API String ExtractFilePath(StringView fileName);
// What follows the folder ("Informe.txt").
PLATFORM_API String ExtractFileName(StringView fileName);
// From the last dot of the file name, dot included (".txt"); "" without a dot.
PLATFORM_API String ExtractFileExt(StringView fileName);
// The path ending in a delimiter: "/" for a POSIX-looking path, "\" otherwise (also for "").
PLATFORM_API String IncludeTrailingPathDelimiter(StringView path);

}  // namespace rtl
