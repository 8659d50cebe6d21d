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
// The machine id from where only the system's administrators set it: on
// Linux /etc/machine-id, else Qt's sources; on Windows Qt's, the registry's
// MachineGuid. Empty when the machine has none. One file per system.
std::string systemMachineId();
// Reads the machine id from the file, or from Qt's own sources when the
// file is missing or empty; empty when the machine has none.
std::string readMachineId(const std::string& path);
// Qt's own sources of the machine id (Linux: /etc/machine-id or
// /var/lib/dbus/machine-id; Windows: MachineGuid).
std::string qtMachineId();

// From systemMachineId().
MachineIdentity machineIdentity();

} // namespace lic
