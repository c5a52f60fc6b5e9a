#pragma once
// Windows that live in this folder beside the login window and the overlay, reached through one
// function each so those two build without the windows' headers. The file that defines a window
// defines its function too, and the matching *_stub.cpp (the stand-in until then) goes away.

#include <QString>

#include <string>

class QWidget;

// Opens the update prompt on `page` (0 automatic offer, 1 offer asked for from the menu, 2 up to
// date). At most one prompt exists in the process. Defined in update_prompt_stub.cpp until then.
void ShowUpdatePrompt(int page);

// Builds the settings window (no parent, hidden). The overlay keeps it and shows it from its menu.
// Defined in setting_form_stub.cpp until then.
QWidget* CreateSettingForm();

// Builds the interaction window as a child of the overlay, hidden. It must have the signal
// sigStartCount(bool), which the overlay connects by name. Defined in interation_form_stub.cpp.
QWidget* CreateInterationForm(QWidget* overlay);

// Hands one interaction message to the window made by CreateInterationForm (its sigFilterContent),
// on the GUI thread. filter: 0 topic, 1 song request, 2 vote "1", 3 vote "2".
void FeedInterationForm(QWidget* form, const QString& content, const QString& nick, int vip,
                        const std::string& game, int filter);

// The new-user tip, a child of the overlay's client area; null when the window does not exist yet.
// Defined in new_user_tip_stub.cpp until then.
QWidget* CreateNewUserTipForm(QWidget* clientWidget);

// The login window's error tip bubble ("请输入有效QX号"), a child of the input page.
// Defined in tip_form_stub.cpp until then.
QWidget* CreateTipForm(QWidget* page);
