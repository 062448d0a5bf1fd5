/*
 * Installs one handler for the fatal signals that prints a single line naming the program and the
 * signal, then ends the process. The Windows branch exits with 128 plus the signal number, while
 * the POSIX branch lets the signal's default action end it.
 */
#include "app/fatal_signals.h"

#ifdef _WIN32
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace ms {

namespace {
const char* shownName = "mirscript";

void onFatalSignal(int signal) {
    std::fprintf(stderr,
                 "%s: fatal signal %d; the program ends. Unsaved documents are offered for recovery at the "
                 "next start.\n",
                 shownName, signal);
    // _Exit skips atexit handlers and destructors; the exit status is 128 plus the signal number.
    std::_Exit(128 + signal);
}
}  // namespace

void installFatalSignalHandlers(const char* programName) {
    if (programName && *programName) shownName = programName;
    for (int signal : {SIGSEGV, SIGFPE, SIGABRT}) std::signal(signal, onFatalSignal);
}

}  // namespace ms

#else
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <initializer_list>

namespace ms {

namespace {

const char* shownName = "mirscript";

// Writes straight to the stderr descriptor with write, bypassing stdio buffers; a failed write is
// ignored.
void put(const char* text) {
    ssize_t ignored = ::write(STDERR_FILENO, text, ::strlen(text));
    (void)ignored;
}

void onFatalSignal(int signal) {
    const char* what = signal == SIGSEGV  ? "SIGSEGV (invalid memory access)"
                       : signal == SIGBUS ? "SIGBUS (bus error)"
                       : signal == SIGFPE ? "SIGFPE (arithmetic fault)"
                                          : "SIGABRT (aborted)";
    put(shownName);
    put(": fatal signal ");
    put(what);
    put("; the program ends. Unsaved documents are offered for recovery at the next start.\n");
    // Back to the default action, then raise again: the process ends by this signal.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigemptyset(&dfl.sa_mask);
    ::sigaction(signal, &dfl, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

}  // namespace

void installFatalSignalHandlers(const char* programName) {
    if (programName && *programName) shownName = programName;
    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    ::sigemptyset(&action.sa_mask);
    // Runs on its own stack so a stack overflow still gets its message out.
    static char alternateStack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    // Without an alternate stack the handler still runs, but on the faulting stack.
    if (::sigaltstack(&stack, nullptr) == 0) action.sa_flags |= SA_ONSTACK;
    // Leaves the signal unblocked inside the handler, so the raise after restoring the default
    // action takes effect at once.
    action.sa_flags |= SA_NODEFER;
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGABRT}) ::sigaction(signal, &action, nullptr);
}

}  // namespace ms
#endif  // _WIN32
