// Support library: a file object whose writes replace the file whole, a byte
// archive over it, the look at whether a file could be written so, the
// folder of the running program and the user's data folder, the clock in
// seconds, console output and the settings fixed at build time. Used by the
// update checker, the identity answers and the plug-in frame; it builds on
// nothing of ours. Paths are 8-bit text kept byte for byte.
#pragma once

#include "build_settings.h"
#include "console.h"
#include "user_data_folder.h"
#include "varchive.h"
#include "vclock.h"
#include "vfile.h"
#include "vpath.h"
#include "whole_file.h"
