#pragma once
// The overlay's global hot key: a key grab on the X11 root window, so the key reaches us while
// another program (the game) has the focus. Keys are given as the settings store keeps them: a
// modifier word (1 Shift, 2 Ctrl, 4 Alt) and a Windows virtual-key code. Without an X11
// connection (offscreen, Wayland without XWayland) the hot key is off, and that is logged once.
// GUI thread only.

#include <QAbstractNativeEventFilter>
#include <QObject>

class GlobalHotKey : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit GlobalHotKey(QObject* parent = nullptr);
    ~GlobalHotKey() override;

    // Releases the current grab, then grabs the new key; both values 0 means no hot key. Returns
    // whether the key is now grabbed (false when the key has no key sym, another client holds it,
    // or there is no X11 connection).
    bool setHotKey(int modifiers, int virtualKey);
    void clear();
    bool isGrabbed() const { return m_keycode != 0; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void activated();

private:
    unsigned m_keycode = 0;
    unsigned m_mods = 0;
};

// The X11 key sym of a Windows virtual-key code; 0 when the code has none in our table.
unsigned long VirtualKeyToKeySym(int virtualKey);
// The X11 modifier mask of the program's modifier bits (Shift, Control, Mod1 for Alt).
unsigned ModifiersToX11Mask(int modifiers);
