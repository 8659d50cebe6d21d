// The update check's 8-byte state file: the last check time and the start
// of the notification window, single precision, least significant byte first.
#pragma once

#include <string>

namespace lic {

constexpr const char* stateFileName = "updtChck.dat";

// False, with both times 0.0, when the file is missing, is not a regular
// file, cannot be read, is not exactly 8 bytes long or holds a time that is
// not a finite number (a damaged file must not silence the check for good).
// Never throws, never blocks.
bool readStateFile(const std::string& path, float& lastCheck, float& lastNotification);
// Replaces the file whole, so that another host reading it at the same time
// finds the old 8 bytes or the new ones; where it cannot be replaced, its 8
// bytes are overwritten in place (see WholeFile::replace). False when the
// file cannot be written (a folder, FIFO, device, symbolic link or a file
// that we may not write is left alone). Never throws, never blocks.
bool writeStateFile(const std::string& path, float lastCheck, float lastNotification);
// Whether writeStateFile could write there, judged without making or
// writing anything.
bool stateFileWritable(const std::string& path);

// Whether the times are ones this clock can have written: a last check more
// than a checkPeriod ahead of now, or a window start more than a
// notificationPeriod ahead, comes from a clock once set far ahead or from a
// damaged file, and would keep the check from ever being due.
bool timesBelievable(float lastCheck, float lastNotification, float now, float checkPeriod, float notificationPeriod);

} // namespace lic
