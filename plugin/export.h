#pragma once

// Marks one of the plug-in's entry points; everything else stays hidden.
#define LIC_EXPORT extern "C" __attribute__((visibility("default")))
