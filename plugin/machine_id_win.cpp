#include "machine_identity.h"

namespace lic {

// Never a file: "\etc\machine-id" names a path on the current drive, where
// any user may make one and so choose what this machine sends.
std::string systemMachineId()
{
    return qtMachineId();
}

} // namespace lic
