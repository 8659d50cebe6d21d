#include "open_descriptors.h"

#include <vector>
#include <windows.h>

namespace testlib {

namespace {

// The system's list of every process's handles (SystemHandleInformation):
// the process id is the entry's first field, of which Windows fills the low
// 16 bits and Wine all 32.
struct HandleEntry {
    ULONG process;
    UCHAR objectType;
    UCHAR flags;
    USHORT value;
    PVOID object;
    ACCESS_MASK access;
};

struct HandleList {
    ULONG count;
    HandleEntry entries[1];
};

using QuerySystemInformation = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
constexpr ULONG systemHandleInformation = 16;
constexpr LONG lengthMismatch = static_cast<LONG>(0xC0000004L);

} // namespace

int openDescriptorCount()
{
    const auto query = reinterpret_cast<QuerySystemInformation>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    if (!query)
        return -1;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ULONG needed = 0;
        const LONG status = query(systemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
        if (status == lengthMismatch && buffer.size() < (std::size_t(1) << 28)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (status != 0)
            return -1;
        break;
    }
    const auto* list = reinterpret_cast<const HandleList*>(buffer.data());
    const ULONG self = GetCurrentProcessId() & 0xFFFF;
    int count = 0;
    for (ULONG i = 0; i < list->count; ++i) {
        if ((list->entries[i].process & 0xFFFF) == self)
            ++count;
    }
    return count;
}

} // namespace testlib
