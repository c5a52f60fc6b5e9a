#include "xmlui/hotkey_line_edit.h"

#include "xmlui/factory_registry.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>

#include <rapidjson/document.h>

QX_XMLUI_REGISTER_WIDGET(QHotKeyLineEdit, QUI::QHotKeyLineEdit)

namespace QUI {
namespace {

// Display names per virtual-key code, one object per entry (13 occurs twice).
const char kKeyNameTable[] = R"json(
[
{"48":"0"},{"49":"1"},{"50":"2"},{"51":"3"},{"52":"4"},{"53":"5"},
{"54":"6"},{"55":"7"},{"56":"8"},{"57":"9"},{"65":"A"},{"66":"B"},
{"67":"C"},{"68":"D"},{"69":"E"},{"70":"F"},{"71":"G"},{"72":"H"},
{"73":"I"},{"74":"J"},{"75":"K"},{"76":"L"},{"77":"M"},{"78":"N"},
{"79":"O"},{"80":"P"},{"81":"Q"},{"82":"R"},{"83":"S"},{"84":"T"},
{"85":"U"},{"86":"V"},{"87":"W"},{"88":"X"},{"89":"Y"},{"90":"Z"},
{"112":"F1"},{"113":"F2"},{"114":"F3"},{"115":"F4"},{"116":"F5"},{"117":"F6"},
{"118":"F7"},{"119":"F8"},{"120":"F9"},{"121":"F10"},{"122":"F11"},{"123":"F12"},
{"124":"F13"},{"125":"F14"},{"126":"F15"},{"96":"小键盘0"},{"97":"小键盘1"},{"98":"小键盘2"},
{"99":"小键盘3"},{"100":"小键盘4"},{"101":"小键盘5"},{"102":"小键盘6"},{"103":"小键盘7"},{"104":"小键盘8"},
{"105":"小键盘9"},{"8":"BACKSPACE"},{"9":"Tab"},{"13":"回车"},{"16":"Shift"},{"17":"CTRL"},
{"18":"ALT"},{"19":"BREAK"},{"20":"CAPSLOCK"},{"27":"Esc"},{"32":"Space"},{"33":"PAGEUP"},
{"34":"PAGEDOWN"},{"35":"End"},{"36":"HOME"},{"37":"左"},{"38":"上"},{"39":"右"},
{"40":"下"},{"43":"\\"},{"45":"Ins"},{"46":"Del"},{"91":"Win"},{"106":"*"},
{"107":"小键盘+"},{"109":"小键盘-"},{"110":"小键盘."},{"111":"小键盘/"},{"144":"NumLock"},{"145":"SCROLLLOCK"},
{"186":";"},{"187":"="},{"188":"<"},{"189":"-"},{"190":">"},{"191":"/"},
{"192":"~"},{"219":"["},{"221":"]"},{"226":"OEM_102"},{"13":"回车"}
])json";

QMap<int, QString> parseKeyNames() {
    QMap<int, QString> names;
    rapidjson::Document document;
    document.Parse(kKeyNameTable);
    if (document.HasParseError() || !document.IsArray()) return names;
    for (const rapidjson::Value& entry : document.GetArray()) {
        if (!entry.IsObject() || entry.MemberBegin() == entry.MemberEnd()) continue;
        const auto member = entry.MemberBegin();
        const int code = QString::fromUtf8(member->name.GetString()).toInt();
        names.insert(code, member->value.IsString()
                               ? QString::fromUtf8(member->value.GetString(),
                                                   member->value.GetStringLength())
                               : QString());
    }
    return names;
}

struct KeyCode {
    int qtKey;
    int vk;
};

// Keys whose code does not follow from a range. Shifted symbols give the code of the key they
// are typed on (US layout), as the key itself is what the hot key grabs. Caps Lock and Num Lock
// are left out: the global grab ignores the lock state, and a lock key taken as a hot key would
// still switch its lock, so the editor refuses them like any key without a code. Every code here
// must be one the global grab can map to an X11 key.
constexpr KeyCode kKeyCodes[] = {
    {Qt::Key_Backspace, 8},    {Qt::Key_Tab, 9},           {Qt::Key_Backtab, 9},
    {Qt::Key_Return, 13},      {Qt::Key_Enter, 13},        {Qt::Key_Shift, 16},
    {Qt::Key_Control, 17},     {Qt::Key_Alt, 18},          {Qt::Key_Pause, 19},
    {Qt::Key_Escape, 27},      {Qt::Key_Space, 32},        {Qt::Key_PageUp, 33},
    {Qt::Key_PageDown, 34},    {Qt::Key_End, 35},          {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},        {Qt::Key_Up, 38},           {Qt::Key_Right, 39},
    {Qt::Key_Down, 40},        {Qt::Key_Print, 44},        {Qt::Key_SysReq, 44},
    {Qt::Key_Insert, 45},      {Qt::Key_Delete, 46},       {Qt::Key_Help, 47},
    {Qt::Key_Meta, 91},        {Qt::Key_Super_L, 91},      {Qt::Key_Super_R, 92},
    {Qt::Key_Menu, 93},        {Qt::Key_ScrollLock, 145},  {Qt::Key_Semicolon, 186},
    {Qt::Key_Colon, 186},      {Qt::Key_Equal, 187},       {Qt::Key_Plus, 187},
    {Qt::Key_Comma, 188},      {Qt::Key_Less, 188},        {Qt::Key_Minus, 189},
    {Qt::Key_Underscore, 189}, {Qt::Key_Period, 190},      {Qt::Key_Greater, 190},
    {Qt::Key_Slash, 191},      {Qt::Key_Question, 191},    {Qt::Key_QuoteLeft, 192},
    {Qt::Key_AsciiTilde, 192}, {Qt::Key_BracketLeft, 219}, {Qt::Key_BraceLeft, 219},
    {Qt::Key_Backslash, 220},  {Qt::Key_Bar, 220},         {Qt::Key_BracketRight, 221},
    {Qt::Key_BraceRight, 221}, {Qt::Key_Apostrophe, 222},  {Qt::Key_QuoteDbl, 222},
    {Qt::Key_ParenRight, 48},  {Qt::Key_Exclam, 49},       {Qt::Key_At, 50},
    {Qt::Key_NumberSign, 51},  {Qt::Key_Dollar, 52},       {Qt::Key_Percent, 53},
    {Qt::Key_AsciiCircum, 54}, {Qt::Key_Ampersand, 55},    {Qt::Key_Asterisk, 56},
    {Qt::Key_ParenLeft, 57},
};

// Keys of the numeric keypad, told apart by the keypad modifier.
constexpr KeyCode kKeypadCodes[] = {
    {Qt::Key_Asterisk, 106}, {Qt::Key_Plus, 107},  {Qt::Key_Minus, 109},
    {Qt::Key_Period, 110},   {Qt::Key_Comma, 110}, {Qt::Key_Slash, 111},
};

}  // namespace

int windowsVirtualKey(int qtKey, Qt::KeyboardModifiers modifiers) {
    const bool keypad = modifiers & Qt::KeypadModifier;
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return (keypad ? 96 : 48) + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 65 + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 112 + (qtKey - Qt::Key_F1);
    if (keypad) {
        for (const KeyCode& code : kKeypadCodes) {
            if (code.qtKey == qtKey) return code.vk;
        }
    }
    for (const KeyCode& code : kKeyCodes) {
        if (code.qtKey == qtKey) return code.vk;
    }
    return 0;
}

const QMap<int, QString>& hotKeyNames() {
    static const QMap<int, QString> names = parseKeyNames();
    return names;
}

QHotKeyLineEdit::QHotKeyLineEdit(QWidget* parent) : QLineEdit(parent) {
    setContextMenuPolicy(Qt::NoContextMenu);
    // An input method must not take the keys.
    setInputMethodHints(inputMethodHints() | Qt::ImhHiddenText | Qt::ImhNoAutoUppercase |
                        Qt::ImhNoPredictiveText);
    m_keyNames = parseKeyNames();
}

void QHotKeyLineEdit::setHotKey(quint16 modifiers, quint16 key) {
    m_modifiers = modifiers;
    m_key = key;
    m_lookupKey = key;
    if (modifiers & 4) m_rawText += QStringLiteral("Alt+");
    if (modifiers & 2) m_rawText += QStringLiteral("Ctrl+");
    if (modifiers & 1) m_rawText += QStringLiteral("Shift+");
    m_rawText += QString::number(key);
    refreshDisplay();
}

void QHotKeyLineEdit::keyPressEvent(QKeyEvent* event) {
    m_rawText.clear();
    m_lookupKey = -1;
    const int key = event->key();
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete || key == Qt::Key_unknown) {
        m_modifiers = 0;
        m_key = 0;
        m_rawText.clear();
        return;
    }
    const Qt::KeyboardModifiers held = event->modifiers();
    struct Modifier {
        Qt::KeyboardModifier qt;
        quint16 bit;
        const char* text;
    };
    static constexpr Modifier kModifiers[] = {
        {Qt::ControlModifier, 2, "Ctrl+"},
        {Qt::ShiftModifier, 1, "Shift+"},
        {Qt::AltModifier, 4, "Alt+"},
    };
    for (const Modifier& m : kModifiers) {
        if (held & m.qt) {
            m_modifiers |= m.bit;
            m_rawText += QLatin1String(m.text);
        } else {
            m_modifiers &= ~m.bit;
        }
    }
    if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt) {
        const int vk = windowsVirtualKey(key, held);
        if (vk == 0) {
            // A key without a code could never fire: refuse it like an unknown key, so the
            // field shows "无" rather than a modifier prefix that stores as no hot key.
            m_modifiers = 0;
            m_key = 0;
            m_rawText.clear();
            return;
        }
        m_rawText += QString::number(vk);
        m_lookupKey = vk;
        m_key = static_cast<quint16>(vk);
    }
    if (m_key == 0) m_modifiers = 0;
}

void QHotKeyLineEdit::keyReleaseEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt) return;
    refreshDisplay();
}

void QHotKeyLineEdit::refreshDisplay() {
    QString prefix;
    if (m_rawText.contains(QLatin1String("Ctrl"))) prefix += QStringLiteral("Ctrl+");
    if (m_rawText.contains(QLatin1String("Shift"))) prefix += QStringLiteral("Shift+");
    if (m_rawText.contains(QLatin1String("Alt"))) prefix += QStringLiteral("Alt+");
    QString display;
    if (!(prefix.isEmpty() && m_lookupKey == 13)) {
        display = prefix;
        if (m_lookupKey > 0 && m_keyNames.contains(m_lookupKey)) {
            display += m_keyNames.value(m_lookupKey);
        }
    }
    setText(display.isEmpty() ? QStringLiteral("无") : display);
}

void QHotKeyLineEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    QWidget* parent = parentWidget();
    if (!parent) return;
    // The parent gets a left press as if the field had not been there, so it can react to the
    // click that focused the field; the event is delivered later, straight to the parent.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    const QPointF local = parent->mapFromGlobal(QCursor::pos());
    auto* press = new QMouseEvent(QEvent::MouseButtonPress, local, QCursor::pos(), Qt::LeftButton,
                                  Qt::LeftButton, Qt::NoModifier);
    QApplication::postEvent(parent, press);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

}  // namespace QUI
