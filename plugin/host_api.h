// The host API table: one entry per host function, bound by name from the
// host library. Internal to the plug-in; nothing here is exported.
#pragma once

#include "host_api_names.h"

#include <cstddef>

namespace lic {

enum class HostFunction : int {
#define LIC_X(name) name,
    LIC_HOST_API_NAMES(LIC_X)
#undef LIC_X
};

#define LIC_X(name) +1
constexpr std::size_t hostFunctionCount = 0 LIC_HOST_API_NAMES(LIC_X);
#undef LIC_X

// Entries the plug-in calls carry the host's signature; the others stay
// untyped addresses.
template <HostFunction F>
struct HostSignature {
    using type = void*;
};
template <>
struct HostSignature<HostFunction::simGetIntegerParameter> {
    using type = int (*)(int parameter, int* value);
};
template <>
struct HostSignature<HostFunction::simGetMainWindow> {
    using type = void* (*)(int selector);
};

struct HostApiTable {
#define LIC_X(name) HostSignature<HostFunction::name>::type name = nullptr;
    LIC_HOST_API_NAMES(LIC_X)
#undef LIC_X
};

// The one table of the process. Entries are null until bindHostApi().
HostApiTable& hostApi();

// Host names in lookup order.
extern const char* const hostFunctionNames[hostFunctionCount];

// Entry positions (0-based) in the order in which they are checked for
// null: the lookup order, except that simCreateVisionSensor is checked
// before simCreateForceSensor.
extern const int hostCheckOrder[hostFunctionCount];

// Looks up every name in the library, then checks the entries; at the first
// missing one prints "Could not find function <name>" and gives 0.
// Gives 1 when all are present.
int bindHostApi(void* libraryHandle);

} // namespace lic
