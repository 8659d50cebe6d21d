// Reply bodies: version files with every kind of line the parser meets
// (numbers at and past their limits, odd keywords, all line ends), texts
// with controls, C1 and bidirectional code points, broken UTF-8, random
// bytes, pages that are no version file, and sizes at the reply's limit.
#pragma once

#include "net_random.h"

#include <string>

namespace netfuzz {

struct Body {
    std::string bytes;
    std::string kind; // what sort of body, for the report
};

// A body for a host whose version (after init) and revision are these.
Body makeBody(Random& random, int hostVersion, int hostRevision);

// Text for the rest of a change or revision line.
std::string lineText(Random& random);

} // namespace netfuzz
