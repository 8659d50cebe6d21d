#include "network_library.h"

namespace lic {

// Nothing to do here: the first network manager loads Qt's bearer plug-ins,
// which Qt keeps until the application object goes, and they hold the
// network library in the process after the plug-in's dlclose.
void keepNetworkLibraryLoaded() {}

} // namespace lic
