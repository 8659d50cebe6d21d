/*
 * Changes nothing: ok keeps its initial false, so holds() answers false.
 */
#include "permission_overrides.h"

namespace testlib {

WithoutPermissionOverrides::WithoutPermissionOverrides() = default;

WithoutPermissionOverrides::~WithoutPermissionOverrides() = default;

} // namespace testlib
