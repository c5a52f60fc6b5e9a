#include "forms/startup_hooks.h"

#include "xmlui/font_substitutes.h"

void InstallFontSubstitutions() { QUI::installFontSubstitutions(); }

void InstallUsageReporting() {}
