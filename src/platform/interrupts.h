// Interrupts while temporary files are being written: Ctrl+C, SIGTERM and
// SIGHUP (on Windows: the console's Ctrl+C, Ctrl+Break and Close). An
// interrupt removes every temporary file armed and, where there was one,
// writes the message last prepared on standard error, then lets the
// interrupt end the process as it would have (with the status that tells
// so).
#pragma once

#include <filesystem>
#include <string>

namespace unitnames::platform {

// Installs the handlers, once; a caller that ignores a signal keeps doing so.
void installInterruptHandlers();

// Prepares what an interrupt does: remove `temporary`, write `message`.
// Gives the temporary file's place among those an interrupt removes, to arm
// it; -1 when they do not fit the room kept for them (the interrupt then
// does only what it would have done anyway). A run writes a few at a time.
int prepareInterruption(const std::filesystem::path& temporary, const std::string& message);
// Arms or disarms the temporary file of `place` (-1: none); disarmed, its
// place is free again.
void armInterruption(int place, bool armed);
// What an interrupt writes from now on, where it removes a file.
void setInterruptionMessage(const std::string& message);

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
