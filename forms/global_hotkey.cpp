/*
 * Turns the settings store's modifier word and virtual-key code into an X11 key grab on the root
 * window, and turns matching key presses back into the activated signal. setHotKey records the
 * requested key and calls grab, which releases any earlier grab through clear. It then maps the
 * virtual key to a key sym, and the key sym to a keycode from a freshly built table, and grabs
 * that keycode under four lock-key variants. nativeEventFilter watches core and XKB mapping
 * notifications to queue a regrab, and consumes presses whose keycode and Shift/Control/Alt bits
 * equal the stored grab. Listeners hear of state changes only through setState, which emits only
 * on a real change.
 */
#include "forms/global_hotkey.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#ifdef QX_HAVE_XCB
#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#endif

Q_LOGGING_CATEGORY(lcHotKey, "qx.forms.hotkey")

namespace {

#ifdef QX_HAVE_XCB
struct X11 {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
};

// On any failure this returns a null connection, so callers test only that field: the toolkit has
// no X11 interface, or the setup lists no screen. The warning is logged once per process through
// the function-local static.
X11 CurrentX11() {
    X11 x;
    auto* native =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (native) x.connection = native->connection();
    if (x.connection) {
        const xcb_setup_t* setup = xcb_get_setup(x.connection);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
        // Only the first screen's root is used; a setup with no screens leaves root at 0, which
        // the check below treats like a missing connection.
        if (it.rem) x.root = it.data->root;
    }
    if (!x.connection || !x.root) {
        static bool logged = false;
        if (!logged) {
            logged = true;
            qCWarning(lcHotKey, "no X11 connection: the global hot key is off");
        }
        x.connection = nullptr;
    }
    return x;
}

// The grab must hold whatever the lock keys are: plain, Caps Lock, Num Lock (Mod2) and both.
const unsigned kLockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                  XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
#endif

}  // namespace

// Letters, digits, keypad digits and F1 to F24 are contiguous ranges in both code sets, so each is
// an offset from its range start. For example, 0x43 ('C') gives XK_a + 2, which is XK_c; letters
// map to their lowercase key syms. Every other code is looked up in the table by linear search,
// and a code found nowhere returns 0.
unsigned long VirtualKeyToKeySym(int vk) {
#ifdef QX_HAVE_XCB
    if (vk >= 0x41 && vk <= 0x5A) return XK_a + (vk - 0x41);
    if (vk >= 0x30 && vk <= 0x39) return XK_0 + (vk - 0x30);
    if (vk >= 0x60 && vk <= 0x69) return XK_KP_0 + (vk - 0x60);
    if (vk >= 0x70 && vk <= 0x87) return XK_F1 + (vk - 0x70);
    struct Entry {
        int vk;
        unsigned long sym;
    };
    static const Entry kTable[] = {
        {0x08, XK_BackSpace},   {0x09, XK_Tab},        {0x0D, XK_Return},
        {0x13, XK_Pause},       {0x1B, XK_Escape},     {0x20, XK_space},
        {0x21, XK_Prior},       {0x22, XK_Next},       {0x23, XK_End},
        {0x24, XK_Home},        {0x25, XK_Left},       {0x26, XK_Up},
        {0x27, XK_Right},       {0x28, XK_Down},       {0x2C, XK_Print},
        {0x2D, XK_Insert},      {0x2E, XK_Delete},     {0x2F, XK_Help},
        {0x5B, XK_Super_L},     {0x5C, XK_Super_R},    {0x5D, XK_Menu},
        {0x6A, XK_KP_Multiply}, {0x6B, XK_KP_Add},     {0x6D, XK_KP_Subtract},
        {0x6E, XK_KP_Decimal},  {0x6F, XK_KP_Divide},  {0x91, XK_Scroll_Lock},
        {186, XK_semicolon},    {187, XK_equal},       {188, XK_comma},
        {189, XK_minus},        {190, XK_period},      {191, XK_slash},
        {192, XK_grave},        {219, XK_bracketleft}, {220, XK_backslash},
        {221, XK_bracketright}, {222, XK_apostrophe},
    };
    for (const Entry& e : kTable)
        if (e.vk == vk) return e.sym;
#else
    Q_UNUSED(vk);
#endif
    return 0;
}

// Bit 1 maps to Shift, bit 2 to Control and bit 4 to Mod1, and any other bit is dropped. For
// example, modifiers 6 gives Control | Mod1. Without XCB the mask is always 0.
unsigned ModifiersToX11Mask(int modifiers) {
    unsigned mask = 0;
#ifdef QX_HAVE_XCB
    if (modifiers & 1) mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & 2) mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & 4) mask |= XCB_MOD_MASK_1;
#else
    Q_UNUSED(modifiers);
#endif
    return mask;
}

namespace {
// QPointer turns null when the GlobalHotKey it points at is destroyed, which is how current()
// returns null once the hot key is gone. Each constructor overwrites it, so the newest instance
// wins.
QPointer<GlobalHotKey>& currentHotKey() {
    static QPointer<GlobalHotKey> hotKey;
    return hotKey;
}
}  // namespace

QString HotKeyStateText(GlobalHotKey::State state) {
    switch (state) {
        case GlobalHotKey::State::Taken:
            return QStringLiteral("该快捷键已被其他程序占用");
        case GlobalHotKey::State::NoKeycode:
            return QStringLiteral("当前键盘上没有这个按键");
        case GlobalHotKey::State::NoX11:
            return QStringLiteral("当前会话不支持全局快捷键，请改用命令 qxassistant --toggle-pin");
        case GlobalHotKey::State::None:
        case GlobalHotKey::State::Grabbed:
            break;
    }
    return {};
}

GlobalHotKey* GlobalHotKey::current() { return currentHotKey(); }

// Unlike CurrentX11, this checks only for a connection; it does not look for a root window and
// never logs.
GlobalHotKey::State GlobalHotKey::sessionState() {
#ifdef QX_HAVE_XCB
    auto* native =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (native && native->connection()) return State::None;
#endif
    return State::NoX11;
}

// The object registers as the current hot key and as a native event filter before any key is set,
// so mapping notifications are seen from the start. The XKB event code is looked up once. It stays
// -1 when the extension is absent or the query has no reply, and -1 disables the XKB branch of the
// filter.
GlobalHotKey::GlobalHotKey(QObject* parent) : QObject(parent) {
    currentHotKey() = this;
    if (qGuiApp) qGuiApp->installNativeEventFilter(this);
#ifdef QX_HAVE_XCB
    // The toolkit listens to XKB, so a keymap change arrives as an XKB notification rather than
    // a core MappingNotify; both are watched.
    auto* native =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (xcb_connection_t* c = native ? native->connection() : nullptr) {
        static const char kName[] = "XKEYBOARD";
        xcb_query_extension_reply_t* reply =
            xcb_query_extension_reply(c, xcb_query_extension(c, sizeof(kName) - 1, kName), nullptr);
        if (reply && reply->present) m_xkbFirstEvent = reply->first_event;
        free(reply);
    }
#endif
}

// The grab is released first, while the object can still reach the X connection, and only then is
// the event filter removed.
GlobalHotKey::~GlobalHotKey() {
    clear();
    if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
}

// Emits only on a real change, so repeated regrabs that fail the same way raise no further
// signals.
void GlobalHotKey::setState(State state) {
    if (state == m_state) return;
    m_state = state;
    emit stateChanged(state);
}

// A keycode of 0 means nothing is grabbed, so a second clear does nothing. All four lock variants
// are ungrabbed, and the flush sends the requests at once because nothing waits for a reply.
// Without a connection, the stored key is forgotten anyway.
void GlobalHotKey::clear() {
#ifdef QX_HAVE_XCB
    if (m_keycode == 0) return;
    const X11 x = CurrentX11();
    if (x.connection) {
        for (unsigned lock : kLockVariants)
            xcb_ungrab_key(x.connection, static_cast<xcb_keycode_t>(m_keycode), x.root,
                           static_cast<uint16_t>(m_mods | lock));
        xcb_flush(x.connection);
    }
#endif
    m_keycode = 0;
    m_mods = 0;
}

// A different key resets the once-per-key "taken" log; asking again for the same key keeps the
// flag, so repeated attempts on a held key log only once.
bool GlobalHotKey::setHotKey(int modifiers, int virtualKey) {
    if (modifiers != m_modifiers || virtualKey != m_virtualKey) m_refusalLogged = false;
    m_modifiers = modifiers;
    m_virtualKey = virtualKey;
    return grab();
}

bool GlobalHotKey::grab() {
    clear();
    // Both values 0 means no hot key is wanted. The state then reports the session: NoX11 without
    // a connection, otherwise None.
    if (m_modifiers == 0 && m_virtualKey == 0) {
        setState(sessionState() == State::NoX11 ? State::NoX11 : State::None);
        return false;
    }
#ifdef QX_HAVE_XCB
    const X11 x = CurrentX11();
    if (!x.connection) {
        setState(State::NoX11);
        return false;
    }
    const unsigned long sym = VirtualKeyToKeySym(m_virtualKey);
    if (sym == 0) {
        qCWarning(lcHotKey, "virtual key %d has no X11 key", m_virtualKey);
        setState(State::NoKeycode);
        return false;
    }
    // A fresh table each time: after a mapping change the old one would give the old keycode.
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(x.connection);
    if (!symbols) return false;
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, static_cast<xcb_keysym_t>(sym));
    xcb_key_symbols_free(symbols);
    // Only the first keycode carrying the key sym is grabbed.
    if (!codes || codes[0] == XCB_NO_SYMBOL) {
        free(codes);
        qCWarning(lcHotKey,
                  "hot key: key sym 0x%lx (virtual key %d) has no keycode on this keyboard", sym,
                  m_virtualKey);
        setState(State::NoKeycode);
        return false;
    }
    const xcb_keycode_t code = codes[0];
    free(codes);
    const unsigned mods = ModifiersToX11Mask(m_modifiers);
    bool ok = true;
    // Each grab is checked at once with xcb_request_check, one round trip per variant, so a
    // refusal on any variant is seen here rather than as a later asynchronous error.
    for (unsigned lock : kLockVariants) {
        xcb_void_cookie_t cookie =
            xcb_grab_key_checked(x.connection, 1, x.root, static_cast<uint16_t>(mods | lock), code,
                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // BadAccess: another client grabbed this key and these modifiers first.
        if (xcb_generic_error_t* error = xcb_request_check(x.connection, cookie)) {
            ok = false;
            free(error);
        }
    }
    // The keycode and mask are stored even on failure, so the clear below can ungrab whichever
    // variants did succeed.
    m_keycode = code;
    m_mods = mods;
    if (!ok) {
        // Another client holds the key: release whatever part we got.
        clear();
        if (!m_refusalLogged) {
            m_refusalLogged = true;
            qCWarning(lcHotKey, "the hot key is taken by another program");
        }
        setState(State::Taken);
        return false;
    }
    qCInfo(lcHotKey, "hot key grabbed on keycode %u", static_cast<unsigned>(code));
    setState(State::Grabbed);
    return true;
#else
    static bool logged = false;
    if (!logged) {
        logged = true;
        qCWarning(lcHotKey, "built without X11: the global hot key is off");
    }
    setState(State::NoX11);
    return false;
#endif
}

// Returns early while a regrab is already queued or no key is set, so a burst of notifications
// collapses into a single grab.
void GlobalHotKey::scheduleRegrab() {
    if (m_regrabPending || (m_modifiers == 0 && m_virtualKey == 0)) return;
    m_regrabPending = true;
    // Queued: the toolkit updates its own keymap from the same notification first, and a tool
    // like xmodmap sends one notification per changed key.
    QTimer::singleShot(0, this, [this] {
        // The zero-delay single shot runs after the pending events, and because its context is
        // this object, it is dropped if the object is destroyed first.
        m_regrabPending = false;
        qCInfo(lcHotKey, "keyboard mapping changed: grabbing the hot key again");
        grab();
    });
}

// Notifications always return false so the toolkit still handles them. Only the hot key's own
// press returns true, which stops further processing of that event.
bool GlobalHotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
#ifdef QX_HAVE_XCB
    if (eventType != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit marks events delivered by SendEvent; masking it off lets those be classified
    // too.
    const int type = event->response_type & ~0x80;
    if (type == XCB_MAPPING_NOTIFY) {
        auto* mapping = reinterpret_cast<xcb_mapping_notify_event_t*>(event);
        if (mapping->request == XCB_MAPPING_KEYBOARD) scheduleRegrab();
        return false;
    }
    if (m_xkbFirstEvent >= 0 && type == m_xkbFirstEvent) {
        // The XKB event's own type is its second byte: 0 new keyboard, 1 map change.
        const uint8_t xkbType = reinterpret_cast<const uint8_t*>(event)[1];
        if (xkbType == 0 || xkbType == 1) scheduleRegrab();
        return false;
    }
    // Nothing is grabbed or this is not a key press.
    if (m_keycode == 0 || type != XCB_KEY_PRESS) return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    // Caps Lock and Num Lock are masked off, so a press matches under any of the four grabbed lock
    // variants. For example, Ctrl with Caps Lock on reduces to Control, which equals m_mods for a
    // Ctrl-only key.
    const unsigned relevant =
        key->state & (XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
    if (key->detail != m_keycode || relevant != m_mods) return false;
    emit activated();
    return true;
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
    return false;
#endif
}
