// The menu loader on arbitrary XML text: entries, submenus and the look attributes filled into
// the style sheet. Nothing crashes or leaks, and a menu that loads has its entries.

#include "fuzz_support.h"
#include "xmlui/xml_menu_ex.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The loader says on standard output why a file does not parse; libFuzzer talks on stderr.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    fuzzsupport::StartApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const QString path = fuzzsupport::WriteScratch(data, size, ".menu.xml");
    QUI::QXmlMenuEx menu;
    if (!menu.loadFile(path, QStringLiteral("MainMenu"))) return 0;
    if (menu.items().isEmpty()) std::abort();
    menu.setItemText(QStringLiteral("EXIT_APP"), QStringLiteral("x"));
    menu.ensurePolished();
    return 0;
}
