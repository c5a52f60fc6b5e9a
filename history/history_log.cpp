/*
 * Defines the qx.history logging category, enabled from info level up.
 */
#include "history/history_log.h"

Q_LOGGING_CATEGORY(lcHistory, "qx.history", QtInfoMsg)
