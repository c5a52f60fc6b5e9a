#pragma once
// Called once by the program's main before the first window is built: installs the usage
// reporter, backed by libBeacon.so, into the controller.

void InstallUsageReporter();
