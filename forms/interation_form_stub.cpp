// Stand-in until the interaction window lands; that file defines both functions and this one goes.
#include "forms/window_hooks.h"

QWidget* CreateInterationForm(QWidget*) { return nullptr; }

void FeedInterationForm(QWidget*, const QString&, const QString&, int, const std::string&, int) {}
