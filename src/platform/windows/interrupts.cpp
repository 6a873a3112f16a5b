#include "platform/interrupts.h"

#include <windows.h>

#include "platform/interruption.h"
#include "platform/text_output.h"

namespace unitnames::platform {

namespace {

// Console events come on a thread of their own.
BOOL WINAPI onConsoleEvent(DWORD) {
    bool removed = false;
    for (Interruption::File& file : interruption.files) {
        if (file.armed.exchange(false)) {
            // The file was opened to allow this: it disappears when the
            // process ends and closes it.
            DeleteFileW(file.path);
            removed = true;
        }
    }
    if (removed) writeText(StandardStream::kError, {interruption.message, interruption.messageLength});
    return FALSE;  // the default handling ends the process
}

}  // namespace

void installInterruptHandlers() {
    static const bool installed = SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    (void)installed;
}

InterruptsHeldBack::InterruptsHeldBack() {}

InterruptsHeldBack::~InterruptsHeldBack() {}

}  // namespace unitnames::platform
