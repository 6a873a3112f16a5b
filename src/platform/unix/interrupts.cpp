/*
 * Catches SIGINT, SIGTERM and SIGHUP and gives interrupt() the means to remove files and print a
 * message before the process dies of the signal. InterruptsHeldBack blocks the same three for its
 * lifetime; a signal blocked this way waits until the destructor restores the mask.
 */
#include "platform/interrupts.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/interruption.h"
#include "platform/text_output.h"

namespace unitnames::platform {

namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void onInterruptSignal(int signal) {
    // unlink and write may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    interrupt([](const char* path) { unlink(path); },
              [](const char* message, std::size_t length) { writeText(StandardStream::kError, {message, length}); });
    errno = savedErrno;
    // The handler was reset to the default: the signal now ends the process
    // as it would have, with the status that tells so.
    raise(signal);
}

}  // namespace

void installInterruptHandlers() {
    static const bool installed = [] {
        for (const int signal : kInterrupts) {
            struct sigaction current {};
            sigaction(signal, nullptr, &current);
            // A signal ignored from the start, as SIGHUP is under nohup, stays ignored.
            if (current.sa_handler == SIG_IGN) continue;
            struct sigaction handler {};
            handler.sa_handler = onInterruptSignal;
            handler.sa_flags = SA_RESETHAND;
            sigemptyset(&handler.sa_mask);
            sigaction(signal, &handler, nullptr);
        }
        return true;
    }();
    (void)installed;
}

InterruptsHeldBack::InterruptsHeldBack() {
    static_assert(sizeof(sigset_t) <= sizeof previous_, "room for the saved signal mask");
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : kInterrupts) sigaddset(&signals, signal);
    sigprocmask(SIG_BLOCK, &signals, reinterpret_cast<sigset_t*>(previous_));
}

InterruptsHeldBack::~InterruptsHeldBack() {
    // Restoring the saved mask, not unblocking, keeps blocked what was blocked before, so holds
    // can nest.
    sigprocmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(previous_), nullptr);
}

}  // namespace unitnames::platform
