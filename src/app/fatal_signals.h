#pragma once
// Fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGABRT): the handler writes one line on stderr and
// ends the process with the signal's own default action, so the exit status (and a core dump
// where enabled) still tells what happened. It only calls async-signal-safe functions; unsaved
// work survives in the recovery copies, not in anything the handler does.
namespace ms {

// programName: printed at the start of the line; must stay valid for the whole run.
void installFatalSignalHandlers(const char* programName);

}  // namespace ms
