#pragma once
// The windows' trace lines (off unless QT_LOGGING_RULES turns "qx.forms" on): page changes,
// batches written, pinning. The end-to-end test reads them.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcForms)
