#include "forms/global_hotkey.h"

#include <QGuiApplication>
#include <QLoggingCategory>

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

X11 CurrentX11() {
    X11 x;
    auto* native =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (native) x.connection = native->connection();
    if (x.connection) {
        const xcb_setup_t* setup = xcb_get_setup(x.connection);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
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

GlobalHotKey::GlobalHotKey(QObject* parent) : QObject(parent) {
    if (qGuiApp) qGuiApp->installNativeEventFilter(this);
}

GlobalHotKey::~GlobalHotKey() {
    clear();
    if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
}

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

bool GlobalHotKey::setHotKey(int modifiers, int virtualKey) {
    clear();
    if (modifiers == 0 && virtualKey == 0) return false;
#ifdef QX_HAVE_XCB
    const X11 x = CurrentX11();
    if (!x.connection) return false;
    const unsigned long sym = VirtualKeyToKeySym(virtualKey);
    if (sym == 0) {
        qCWarning(lcHotKey, "virtual key %d has no X11 key", virtualKey);
        return false;
    }
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(x.connection);
    if (!symbols) return false;
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, static_cast<xcb_keysym_t>(sym));
    xcb_key_symbols_free(symbols);
    if (!codes || codes[0] == XCB_NO_SYMBOL) {
        free(codes);
        return false;
    }
    const xcb_keycode_t code = codes[0];
    free(codes);
    const unsigned mods = ModifiersToX11Mask(modifiers);
    bool ok = true;
    for (unsigned lock : kLockVariants) {
        xcb_void_cookie_t cookie =
            xcb_grab_key_checked(x.connection, 1, x.root, static_cast<uint16_t>(mods | lock), code,
                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* error = xcb_request_check(x.connection, cookie)) {
            ok = false;
            free(error);
        }
    }
    m_keycode = code;
    m_mods = mods;
    if (!ok) {
        // Another client holds the key: release whatever part we got.
        clear();
        qCInfo(lcHotKey, "the hot key is taken by another program");
        return false;
    }
    return true;
#else
    static bool logged = false;
    if (!logged) {
        logged = true;
        qCWarning(lcHotKey, "built without X11: the global hot key is off");
    }
    return false;
#endif
}

bool GlobalHotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
#ifdef QX_HAVE_XCB
    if (m_keycode == 0 || eventType != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS) return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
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
