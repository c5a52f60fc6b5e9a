// Another X client holding a key: grabs KEYSYM (hex, e.g. 0x71 for q) with the X modifier MASK
// (4 = Control) on the root window, in every Caps/Num Lock variant, prints "grabbed" and keeps
// the grab until it is killed. End-to-end tests use it to take a hot key before the program.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: grab_key KEYSYM MASK\n");
        return 2;
    }
    const auto sym = static_cast<xcb_keysym_t>(std::strtoul(argv[1], nullptr, 16));
    const auto mask = static_cast<uint16_t>(std::strtoul(argv[2], nullptr, 10));
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "grab_key: no X display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, sym);
    if (!codes || codes[0] == XCB_NO_SYMBOL) {
        std::fprintf(stderr, "grab_key: no keycode for 0x%x\n", sym);
        return 1;
    }
    const uint16_t locks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                              XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
    for (uint16_t lock : locks) {
        xcb_void_cookie_t cookie = xcb_grab_key_checked(c, 1, root, mask | lock, codes[0],
                                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
            std::fprintf(stderr, "grab_key: the grab was refused (error %d)\n", error->error_code);
            return 1;
        }
    }
    std::printf("grabbed keycode %d\n", codes[0]);
    std::fflush(stdout);
    // Keeps the connection (and so the grab) until killed; events are read and dropped.
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) std::free(event);
    return 0;
}
