#include "permissions_obeyed.h"

namespace testlib {

// A read-only file stops every writer on Windows, administrators included.
PermissionsObeyed::PermissionsObeyed() : ok(true) {}

PermissionsObeyed::~PermissionsObeyed() = default;

} // namespace testlib
