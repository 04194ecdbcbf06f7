#pragma once
// Maps the Windows paths the module names ("C:\Tarvex\Version\Textos.ini") to folders of this
// machine. Drive C is the folder named by TARVEX_DRIVE_C (default $XDG_DATA_HOME/insignias/drive_c,
// else ~/.local/share/insignias/drive_c); another drive X only when TARVEX_DRIVE_X is set; a path
// that starts with "\" is on drive C. POSIX paths pass unchanged.
#include <filesystem>

#include "platform/api.h"
#include "platform/rtl/types.h"

namespace rtl {

// True for "X:..." and "\..." paths; "\\server\share" paths are Windows paths too (refused).
PLATFORM_API bool IsWindowsPath(StringView path);

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
// Raises EInOutError when neither that nor a home folder is known.
PLATFORM_API std::filesystem::path UserDataFolder();

// The folder a drive letter maps to. Raises EInOutError when the drive has no mapping.
PLATFORM_API std::filesystem::path DriveRoot(Char driveLetter);

// Below the drive root each component names the existing entry that equals it ignoring case,
// as on Windows, so "c:\tarvex\version\textos.ini" finds "C:\Tarvex\Version\Textos.ini";
// components that do not exist yet keep the given spelling. Both "\" and "/" separate; "." is
// dropped and ".." steps back. Raises EInOutError for a ".." that would leave the drive root, a
// network path, an unmapped drive or a NUL character.
PLATFORM_API std::filesystem::path MapToFs(StringView windowsOrPosixPath);
// The same path as UTF-16 text.
PLATFORM_API String MapPath(StringView windowsOrPosixPath);

}  // namespace rtl
