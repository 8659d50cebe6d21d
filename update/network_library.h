// Keeps Qt's network library in the process once the checker has used it.
#pragma once

namespace lic {

// Qt Core keeps clean-up routines of the network library (its bearer
// manager's among them) until the host's application object goes. Where the
// system unloads a library as soon as its last user goes, the plug-in's
// unload would take the network library with it and leave those routines
// pointing at nothing. Called after the first network manager exists.
void keepNetworkLibraryLoaded();

} // namespace lic
