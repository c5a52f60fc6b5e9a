/*
 * Defines lcForms; only warnings and above are on by default.
 */
#include "forms/forms_log.h"

Q_LOGGING_CATEGORY(lcForms, "qx.forms", QtWarningMsg)
