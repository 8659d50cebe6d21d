#include "permission_overrides.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testlib {

namespace {

// Capabilities belong to a thread: the raw system calls change this one's
// alone (libcap is not needed for three bits).
bool capabilities(cap_user_data_t data, bool set)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

constexpr unsigned bit(int capability)
{
    return 1u << capability;
}

// What lets root write a read-only file, make files in a read-only folder,
// or change a file it does not own.
constexpr unsigned overrides = bit(CAP_DAC_OVERRIDE) | bit(CAP_DAC_READ_SEARCH) | bit(CAP_FOWNER);

} // namespace

WithoutPermissionOverrides::WithoutPermissionOverrides()
{
    __user_cap_data_struct data[2] = {};
    if (!capabilities(data, false))
        return;
    saved[0] = data[0].effective;
    saved[1] = data[1].effective;
    // Without them the permissions hold already.
    if ((data[0].effective & overrides) == 0) {
        ok = true;
        return;
    }
    // Only from the effective set: the permitted one keeps them, so that they
    // can be taken up again at the end.
    data[0].effective &= ~overrides;
    ok = changed = capabilities(data, true);
}

WithoutPermissionOverrides::~WithoutPermissionOverrides()
{
    __user_cap_data_struct data[2] = {};
    if (changed && capabilities(data, false)) {
        data[0].effective = saved[0];
        data[1].effective = saved[1];
        capabilities(data, true);
    }
}

} // namespace testlib
