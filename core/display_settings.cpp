/*
 * Returns the settings object's live display filters as a copy.
 */
#include "core/display_settings.h"

#include "core/settings_store.h"

DisplayFilters DisplayFilters::fromSettings() { return Settings::instance().filters(); }
