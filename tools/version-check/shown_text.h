// Bytes as the checker's report shows them, so that what a host would get
// can be read exactly, whatever the terminal.
#pragma once

#include <string>
#include <string_view>

namespace versioncheck {

// Printable ASCII as it is, a backslash as \\, a tab as \t and every other
// byte as \xNN (two lower-case hexadecimal digits).
std::string shownBytes(std::string_view bytes);

// The same between double quotes.
std::string quoted(std::string_view bytes);

} // namespace versioncheck
