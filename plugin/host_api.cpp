/*
 * Fills the process's one table of host function addresses by name, then checks it for gaps. One
 * macro list of names expands into the table fields, format texts, names and check order, so an
 * index means the same function in each. Every lookup finishes before the first check, so a failed
 * bind leaves the found entries set.
 */
#include "host_api.h"

#include "console.h"
#include "host_library.h"

#include <array>
#include <cstring>
#include <utility>

namespace lic {

namespace {

HostApiTable table;

// Each name has its own format text so that the line is one consolePrint.
constexpr const char* missingFormats[hostFunctionCount] = {
#define LIC_X(name) "%s " #name "\n",
    LIC_HOST_API_NAMES(LIC_X)
#undef LIC_X
};

constexpr int forceSensorEntry = static_cast<int>(HostFunction::simCreateForceSensor);
constexpr int visionSensorEntry = static_cast<int>(HostFunction::simCreateVisionSensor);
static_assert(visionSensorEntry == forceSensorEntry + 1,
              "the check-order exception assumes the two sensors are neighbours");

constexpr std::array<int, hostFunctionCount> makeCheckOrder()
{
    std::array<int, hostFunctionCount> order{};
    for (std::size_t i = 0; i < hostFunctionCount; ++i)
        order[i] = static_cast<int>(i);
    // Swaps the neighbours: if they sat at 5 and 6, order[5] becomes 6 and order[6] becomes 5, so
    // the vision sensor is reported when both are missing.
    order[forceSensorEntry] = visionSensorEntry;
    order[visionSensorEntry] = forceSensorEntry;
    return order;
}

constexpr std::array<int, hostFunctionCount> checkOrder = makeCheckOrder();

template <typename Entry>
void lookUp(Entry& entry, void* handle, const char* name)
{
    // Entry is deduced from the field, so a typed entry gets its signature and the rest stay
    // void*.
    entry = reinterpret_cast<Entry>(findHostSymbol(handle, name));
}

} // namespace

const char* const hostFunctionNames[hostFunctionCount] = {
#define LIC_X(name) #name,
    LIC_HOST_API_NAMES(LIC_X)
#undef LIC_X
};

const int hostCheckOrder[hostFunctionCount] = {
#define LIC_X(name) checkOrder[static_cast<int>(HostFunction::name)],
    LIC_HOST_API_NAMES(LIC_X)
#undef LIC_X
};

HostApiTable& hostApi()
{
    return table;
}

int bindHostApi(void* handle)
{
#define LIC_X(name) lookUp(table.name, handle, #name);
    LIC_HOST_API_NAMES(LIC_X)
#undef LIC_X

    const void* const entries[hostFunctionCount] = {
#define LIC_X(name) reinterpret_cast<const void*>(table.name),
        LIC_HOST_API_NAMES(LIC_X)
#undef LIC_X
    };
    for (const int entry : hostCheckOrder) {
        if (entries[entry] == nullptr) {
            consolePrint(missingFormats[entry], "Could not find function");
            return 0;
        }
    }
    return 1;
}

} // namespace lic
