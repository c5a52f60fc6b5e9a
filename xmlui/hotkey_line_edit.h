#pragma once
// QUI::QHotKeyLineEdit: the settings window's hot-key field. It records the held modifiers and
// one key as a Windows-style pair (modifier word: 1 Shift, 2 Ctrl, 4 Alt; key word: Windows
// virtual-key code) so the stored setting stays portable, and shows it as text such as
// "Ctrl+Shift+F1", or "无" for none. Typed characters never enter the text.

#include <QLineEdit>
#include <QMap>
#include <QPair>

class QKeyEvent;

namespace QUI {

// The Windows virtual-key code of a key event, from our own table (native key codes on X11 are
// key syms). 0 when the key has no code.
int windowsVirtualKey(int qtKey, Qt::KeyboardModifiers modifiers);

// The built-in display names of virtual-key codes.
const QMap<int, QString>& hotKeyNames();

class QHotKeyLineEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit QHotKeyLineEdit(QWidget* parent = nullptr);

    void setHotKey(quint16 modifiers, quint16 key);
    // (modifier word, key word)
    QPair<quint16, quint16> hotKey() const { return qMakePair(m_modifiers, m_key); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void refreshDisplay();

    quint16 m_modifiers = 0;
    quint16 m_key = 0;
    int m_lookupKey = 0;
    QString m_rawText;
    QMap<int, QString> m_keyNames;
};

}  // namespace QUI
