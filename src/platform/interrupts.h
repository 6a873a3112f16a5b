// Interrupts while a temporary file is being written: Ctrl+C, SIGTERM and
// SIGHUP (on Windows: the console's Ctrl+C, Ctrl+Break and Close). An armed
// interruption removes the temporary file and writes its message on standard
// error, then lets the interrupt end the process as it would have (with
// the status that tells so).
#pragma once

#include <filesystem>
#include <string>

namespace unitnames::platform {

// Installs the handlers, once; a caller that ignores a signal keeps doing so.
void installInterruptHandlers();

// Prepares what an interrupt does: remove `temporary`, write `message`.
// False when they do not fit the room kept for them (the interrupt then does
// only what it would have done anyway).
bool prepareInterruption(const std::filesystem::path& temporary, const std::string& message);
void armInterruption(bool armed);

// Holds the interrupts back for its lifetime, so that none finds a file made
// but not armed, or renamed but still armed; one that comes meanwhile is
// handled on release. (Windows handles console events on a thread of its
// own: nothing to hold back.)
class InterruptsHeldBack {
public:
    InterruptsHeldBack();
    ~InterruptsHeldBack();
    InterruptsHeldBack(const InterruptsHeldBack&) = delete;
    InterruptsHeldBack& operator=(const InterruptsHeldBack&) = delete;

private:
    alignas(16) unsigned char previous_[256];  // the platform's saved state
};

}  // namespace unitnames::platform
