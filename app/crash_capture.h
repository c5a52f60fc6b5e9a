#pragma once
// Crash capture: installed first thing in main. A fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT) or an uncaught exception writes a stack trace to
// <data folder>/dumps/assistantdump_YYYYmmddHHMMSS.dmp and to standard error, then the process
// ends with the signal's default action. The dumps folder is created one level only; when the
// dump cannot be written the trace still reaches standard error.

void InstallCrashCapture();
