#pragma once
// Start-up steps the entry point takes before the first window exists.

// Maps the style sheets' font families ("Microsoft YaHei", "SimSun") to an installed CJK font.
void InstallFontSubstitutions();

// Gives the controller its usage reporter, when the reporting library is part of this build.
void InstallUsageReporting();
