#include "special_file.h"

#include <windows.h>

namespace testlib {

bool makeSpecialFile(SpecialFile, const std::string&)
{
    return false;
}

bool isFifo(const std::string&)
{
    return false;
}

bool makeSymbolicLink(const std::string& target, const std::string& path)
{
    // Without developer mode Windows asks for a privilege to make one; the
    // flag lets an ordinary user make it where the system allows that.
    constexpr DWORD allowUnprivileged = 0x2;
    if (!CreateSymbolicLinkA(path.c_str(), target.c_str(), allowUnprivileged))
        return false;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

int openFifoEnds(const std::string&)
{
    return -1;
}

void closeFifo(int) {}

WaitingFifoWriter::WaitingFifoWriter(std::string fifo) : path(std::move(fifo)) {}

WaitingFifoWriter::~WaitingFifoWriter() = default;

} // namespace testlib
