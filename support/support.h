// Support library: a file object, a byte archive over it, a small file
// replaced whole, the folder of the running program and the user's data
// folder, the clock in seconds, console output and the settings fixed at
// build time. Used by the update checker, the identity answers and
// the plug-in frame; it builds on nothing of ours.
#pragma once

#include "build_settings.h"
#include "console.h"
#include "user_data_folder.h"
#include "varchive.h"
#include "vclock.h"
#include "vfile.h"
#include "vpath.h"
#include "whole_file.h"
