// Support library: a file object, a byte archive over it, the folder of the
// running program and the clock in seconds. Used by the update checker.
#pragma once

#include "varchive.h"
#include "vclock.h"
#include "vfile.h"
#include "vpath.h"
