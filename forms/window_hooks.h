#pragma once
// Windows the login window and the overlay open without including the windows' headers, one
// function each, defined in the window's own source file.

#include <QString>

#include <string>

class QWidget;

// Opens the update prompt on `page` (0 automatic offer, 1 offer asked for from the menu, 2 up to
// date). At most one prompt exists in the process. Defined in qmessageform.cpp.
void ShowUpdatePrompt(int page);

// Builds the settings window (no parent, hidden). The overlay keeps it and shows it from its menu.
// Defined in qsettingform.cpp.
QWidget* CreateSettingForm();

// The new-user tip, a child of the overlay's client area. Defined in qnewusertipform.cpp.
QWidget* CreateNewUserTipForm(QWidget* clientWidget);

// The login window's error tip bubble ("请输入有效QX号"), a child of the input page.
// Defined in qtipform.cpp.
QWidget* CreateTipForm(QWidget* page);
