// The layout loader on arbitrary XML text: the widget tree is built offscreen, shown once so its
// style and layouts run, and deleted. Nothing crashes or leaks.

#include "fuzz_support.h"
#include "xmlui/xml_ui.h"

#include <QWidget>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzsupport::StartApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const QString path = fuzzsupport::WriteScratch(data, size, ".xml");
    QWidget* top = QXmlUI::createFromFile(path, nullptr);
    if (top) {
        top->ensurePolished();
        top->adjustSize();
        delete top;
    }
    return 0;
}
