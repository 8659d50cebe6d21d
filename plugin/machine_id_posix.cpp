#include "machine_identity.h"

namespace lic {

std::string systemMachineId()
{
    return readMachineId("/etc/machine-id");
}

} // namespace lic
