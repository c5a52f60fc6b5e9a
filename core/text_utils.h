#pragma once
// Small text helpers the windows share. Network and library texts are UTF-8 byte strings;
// paths, settings and window texts are QString.

#include <QString>

#include <string>

// UTF-8 to QString; text that is not valid UTF-8 gives the empty string.
QString Utf8ToWide(const std::string& utf8);
QString Utf8ToWide(const char* utf8);
std::string WideToUtf8(const QString& text);

// The first maxChars characters and "..." when the text is longer, else the text unchanged.
// Characters are counted as code points, so a name is never cut inside a surrogate pair.
QString ElideText(const std::string& utf8Text, int maxChars);

// The name of a Windows virtual-key code ("F1", "Num 3", "A", ";"), empty when it has none.
QString KeyName(int virtualKey);

// "无" for no key; otherwise a modifier prefix (1 Shift, 2 Ctrl, 4 Alt) and KeyName.
QString HotKeyText(int modifiers, int virtualKey);
