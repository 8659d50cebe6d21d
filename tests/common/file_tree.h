// A folder tree walked by its names' own bytes, for trees whose names are no
// text in the locale's encoding (which Qt's file classes cannot name).
#pragma once

#include <string>
#include <vector>

namespace testlib {

// How many files of that name lie in the tree, links not followed.
int filesNamed(const std::string& root, const std::string& name);
// The names in a folder (not . and ..), sorted by their bytes.
std::vector<std::string> namesIn(const std::string& folder);
// Removes the tree; false when something stayed.
bool removeTree(const std::string& root);

} // namespace testlib
