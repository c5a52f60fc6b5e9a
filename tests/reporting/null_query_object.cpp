// A stand-in library whose CreateQueryObject hands out nothing.
extern "C" __attribute__((visibility("default"))) const void* CreateQueryObject() {
    return nullptr;
}
