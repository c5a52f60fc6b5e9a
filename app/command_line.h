#pragma once
// The command line, read before anything heavy starts and without a display: --help, --version
// and the control commands (--toggle-pin, --pin, --unpin, --toggle-show, --show, --quit,
// --status), which go to the running program over its control socket. Exit statuses: 0 done,
// 1 the program refused or did not answer, or the socket cannot be trusted (its folder is not the
// user's private one, or another user serves it), 2 bad command line, 3 no program running.

#include <QString>

struct ControlPlace;

struct CommandLineOutcome {
    bool startProgram = false;  // no command option: go on and start (or raise) the program
    int exitCode = 0;           // otherwise: end with this status
};

// `arguments` without the program name. Prints what the user asked for (help, version, status)
// on stdout and errors on stderr.
CommandLineOutcome RunCommandLine(const QStringList& arguments, const ControlPlace& place);

// The usage text of --help.
QString UsageText();
