/*
 * Each step forwards to one library call, so callers include only this header.
 */
#include "forms/startup_hooks.h"

#include "reporting/install_usage_reporter.h"
#include "xmlui/font_substitutes.h"

void InstallFontSubstitutions() { QUI::installFontSubstitutions(); }

void InstallUsageReporting() { InstallUsageReporter(); }
