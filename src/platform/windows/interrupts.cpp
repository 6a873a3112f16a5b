#include "platform/interrupts.h"

#include <windows.h>

#include "platform/interruption.h"
#include "platform/text_output.h"

namespace unitnames::platform {

namespace {

// Console events come on a thread of their own.
BOOL WINAPI onConsoleEvent(DWORD) {
    // A file opened to allow it disappears when the process ends and closes
    // it.
    interrupt([](const wchar_t* path) { DeleteFileW(path); },
              [](const char* message, std::size_t length) { writeText(StandardStream::kError, {message, length}); });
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
