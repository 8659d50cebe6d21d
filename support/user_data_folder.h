// The user's own data folder, where each user of a system-wide install keeps
// what the install's folder cannot take. One file per operating system.
#pragma once

#include <string>

namespace VPath {

// 8-bit text in the system's encoding, without a trailing separator; empty
// where the system names no such folder. Elsewhere than on Windows it comes
// from the environment's own bytes, never through a text conversion:
// XDG_DATA_HOME where it is an absolute path, else HOME + "/.local/share"
// where HOME is an absolute path. A relative or empty value counts as unset
// (it would move with the working directory). On Windows it is
// %LOCALAPPDATA% as Qt finds it, in the ANSI code page.
std::string getUserDataFolder();

} // namespace VPath
