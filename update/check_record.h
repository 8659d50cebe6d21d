// What the update checks of one run of the host have recorded, apart from
// any one checker: the host makes a new checker at every phase 4, and each
// must know what the earlier ones of the run did, whatever the state files
// could keep. Plain data; the plug-in state holds it from simStart to simEnd.
#pragma once

namespace lic {

struct CheckRecord {
    // A check was made in this run: its time and the window start then.
    bool checked = false;
    float checkTime = 0.0f;
    float notificationTime = 0.0f;
    // No file could take a check's record: no check for the rest of the run.
    bool disabled = false;
};

} // namespace lic
