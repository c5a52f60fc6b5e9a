#pragma once
// The command line, read before anything heavy starts and without a display: --help, --version
// and the control commands (--toggle-pin, --pin, --unpin, --toggle-show, --show, --quit,
// --status), which go to the running program over its control socket. Exit statuses: 0 done,
// 1 the program refused or did not answer, 2 bad command line, 3 no program running.

#include <QString>

struct CommandLineOutcome {
    bool startProgram = false;  // no command option: go on and start (or raise) the program
    int exitCode = 0;           // otherwise: end with this status
};

// `arguments` without the program name. Prints what the user asked for (help, version, status)
// on stdout and errors on stderr.
CommandLineOutcome RunCommandLine(const QStringList& arguments, const QString& socketPath);

// The usage text of --help.
QString UsageText();
