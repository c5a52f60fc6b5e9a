#pragma once
// The overlay's global hot key: a key grab on the X11 root window, so the key reaches us while
// another program (the game) has the focus. Keys are given as the settings store keeps them: a
// modifier word (1 Shift, 2 Ctrl, 4 Alt) and a Windows virtual-key code. Without an X11
// connection (offscreen, Wayland without XWayland) the hot key is off, and that is logged once.
// A key another program holds is reported (state Taken, logged once per key), and the grab is
// renewed when the keyboard mapping changes (the key's keycode may have moved). GUI thread only.

#include <QAbstractNativeEventFilter>
#include <QObject>

class GlobalHotKey : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    enum class State {
        None,       // no key set
        Grabbed,    // the key reaches us
        Taken,      // the X server refused the grab: another program holds the key
        NoKeycode,  // the key is not on the keyboard map (or not in our table)
        NoX11,      // no X11 connection: global keys are unavailable in this session
    };

    explicit GlobalHotKey(QObject* parent = nullptr);
    ~GlobalHotKey() override;

    // Releases the current grab, then grabs the new key; both values 0 means no hot key. Returns
    // whether the key is now grabbed (false when the key has no key sym, another client holds it,
    // or there is no X11 connection).
    bool setHotKey(int modifiers, int virtualKey);
    void clear();
    bool isGrabbed() const { return m_keycode != 0; }
    State state() const { return m_state; }

    // The hot key of the overlay alive now, or null.
    static GlobalHotKey* current();
    // What state a hot key has in this session before any key is set: NoX11 without an X11
    // connection, otherwise None.
    static State sessionState();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void activated();
    void stateChanged(GlobalHotKey::State state);

private:
    bool grab();
    void setState(State state);
    // A keyboard-mapping change: the grab is renewed once the burst of notifications is over.
    void scheduleRegrab();

    unsigned m_keycode = 0;
    unsigned m_mods = 0;
    int m_modifiers = 0;  // the key asked for, kept to grab again after a mapping change
    int m_virtualKey = 0;
    State m_state = State::None;
    bool m_refusalLogged = false;  // "taken" is logged once per key asked for
    bool m_regrabPending = false;
    int m_xkbFirstEvent = -1;  // the XKEYBOARD extension's first event code, -1 without it
};

// The text the settings window shows beside the hot-key field for `state`; empty for a working or
// unset key.
QString HotKeyStateText(GlobalHotKey::State state);

// The X11 key sym of a Windows virtual-key code; 0 when the code has none in our table.
unsigned long VirtualKeyToKeySym(int virtualKey);
// The X11 modifier mask of the program's modifier bits (Shift, Control, Mod1 for Alt).
unsigned ModifiersToX11Mask(int modifiers);
