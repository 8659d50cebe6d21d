// Per-machine values sent with the update request. They must not reveal the
// machine id, user or host name: both are keyed hashes of the machine id.
#pragma once

#include <string>

namespace lic {

struct MachineIdentity {
    std::string identityString; // input of getDjb2Hash
    std::string machineText;    // 32 lower-case hexadecimal characters
};

// Derived from the raw machine id (empty when the machine has none).
MachineIdentity machineIdentityFrom(const std::string& machineId);
// Reads the machine id from the file, or from Qt's own sources when the
// file is missing or empty; empty when the machine has none.
std::string readMachineId(const std::string& path = "/etc/machine-id");

MachineIdentity machineIdentity();

} // namespace lic
