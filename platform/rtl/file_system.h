#pragma once
// Questions to the file system in the platform's vocabulary. Every name goes through MapPath,
// so the module's Windows names work; a name MapPath refuses raises its EInOutError.
#include "platform/api.h"
#include "platform/rtl/types.h"

namespace rtl {

// True for an existing file, not for a folder.
PLATFORM_API bool FileExists(StringView fileName);
PLATFORM_API bool DirectoryExists(StringView directory);
// Creates the folder with every missing level; false when that fails. An empty name raises
// EInOutError "Unable to create directory".
PLATFORM_API bool ForceDirectories(StringView directory);
// Whether an existing file cannot be opened for reading and writing exclusively right now: held
// by another opener (an open TextFile counts), read-only, or not writable for this user.
// A missing file is not in use.
PLATFORM_API bool FileInUse(StringView fileName);
// Removes a file; false when it does not exist or cannot be removed.
PLATFORM_API bool DeleteFile(StringView fileName);

}  // namespace rtl
