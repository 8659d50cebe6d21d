// A folder tree walked by its names' own bytes, for trees whose names are no
// text in the locale's encoding (which Qt's file classes cannot name).
#pragma once

#include <string>

namespace testlib {

// How many files of that name lie in the tree, links not followed.
int filesNamed(const std::string& root, const std::string& name);
// Removes the tree; false when something stayed.
bool removeTree(const std::string& root);

} // namespace testlib
