#include "special_file.h"

namespace testlib {

bool makeSpecialFile(SpecialFile, const std::string&)
{
    return false;
}

bool isFifo(const std::string&)
{
    return false;
}

int openFifoEnds(const std::string&)
{
    return -1;
}

void closeFifo(int) {}

} // namespace testlib
