// xmlui-preview: builds a layout file offscreen and saves a picture of it, so a layout can be
// looked at while it is written.
//
//   xmlui-preview [options] LAYOUT.xml [STYLE.qss] OUT.png
//
// Paths starting with ":/" are read from the program's resources. Options:
//   --frame TITLE        build inside the program's dialog frame (caption, buttons, client area)
//   --background COLOR   paint this colour behind the layout (translucent windows)
//   --page NAME=INDEX    show page INDEX of the stacked widget NAME (repeatable)
//   --css TEXT         a style rule applied after the style sheet (repeatable)

#include "xmlui/factory_registry.h"
#include "xmlui/font_substitutes.h"
#include "xmlui/simple_dialog.h"
#include "xmlui/xml_ui.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QStackedWidget>
#include <QTextBrowser>

#include <cstdio>

namespace {

// Classes that live in other folders may be missing from this tool's link; a stand-in keeps the
// layout's shape visible.
void registerStandIns() {
    static QUI::WidgetFactory richText{
        QStringLiteral("QRichTextEdit"), [](QWidget* parent) {
            auto* view = new QTextBrowser(parent);
            view->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
            return static_cast<QWidget*>(view);
        }};
    static QUI::WidgetFactory list{
        QStringLiteral("QInterationListWidget"), [](QWidget* parent) {
            auto* list = new QListWidget(parent);
            list->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
            return static_cast<QWidget*>(list);
        }};
    auto& registry = QUI::WidgetFactoryRegistry::instance();
    if (!registry.contains(richText.className)) registry.registerFactory(&richText);
    if (!registry.contains(list.className)) registry.registerFactory(&list);
}

int usage() {
    std::fprintf(stderr,
                 "usage: xmlui-preview [--frame TITLE] [--background COLOR] [--page NAME=INDEX]"
                 " [--css TEXT] LAYOUT.xml [STYLE.qss] OUT.png\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QUI::installFontSubstitutions();
    registerStandIns();

    QStringList args = app.arguments().mid(1);
    QString frameTitle;
    bool framed = false;
    QColor background;
    QStringList pages;
    QString extraStyle;
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--frame") && hasValue) {
            framed = true;
            frameTitle = args.at(++i);
        } else if (a == QLatin1String("--background") && hasValue) {
            background = QColor(args.at(++i));
        } else if (a == QLatin1String("--page") && hasValue) {
            pages.append(args.at(++i));
        } else if (a == QLatin1String("--css") && hasValue) {
            extraStyle += args.at(++i);
        } else {
            files.append(a);
        }
    }
    if (files.size() < 2 || files.size() > 3) return usage();
    const QString layoutPath = files.first();
    const QString stylePath = files.size() == 3 ? files.at(1) : QString();
    const QString outPath = files.last();

    QWidget window;
    window.setAttribute(Qt::WA_TranslucentBackground);
    QWidget* host = &window;
    QUI::QSimpleDialog* dialog = nullptr;
    if (framed) {
        dialog = new QUI::QSimpleDialog(&window, frameTitle);
        dialog->setWindowFlags(Qt::Widget);  // drawn inside the preview, not as a window
        dialog->setAttribute(Qt::WA_TranslucentBackground);
        dialog->initFrame(QString(), QString());
        host = dialog->clientArea();
    }
    QWidget* styled = dialog ? static_cast<QWidget*>(dialog) : &window;
    if (!stylePath.isEmpty() && !QXmlUI::loadStyleSheetFile(styled, stylePath)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(stylePath));
        return 1;
    }
    if (!extraStyle.isEmpty()) styled->setStyleSheet(styled->styleSheet() + extraStyle);

    QWidget* top = QXmlUI::createFromFile(layoutPath, host);
    if (!top) {
        std::fprintf(stderr, "cannot build %s\n", qPrintable(layoutPath));
        return 1;
    }
    for (const QString& page : pages) {
        const QString name = page.section(QLatin1Char('='), 0, 0);
        const int index = page.section(QLatin1Char('='), 1).toInt();
        if (auto* stack = window.findChild<QStackedWidget*>(name)) stack->setCurrentIndex(index);
    }

    // A layout that gives its top widget a size keeps it; otherwise the size hint decides.
    if (!top->testAttribute(Qt::WA_Resized)) top->adjustSize();
    QSize size = top->size().expandedTo(top->minimumSize());
    if (dialog) {
        dialog->resize(size + QSize(10, 42));
        size = dialog->size();
    }
    window.resize(size);
    window.show();
    QApplication::processEvents();

    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background.isValid() ? background : QColor(Qt::transparent));
    {
        QPainter painter(&image);
        window.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    if (!image.save(outPath)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(outPath));
        return 1;
    }
    std::printf("%s: %dx%d\n", qPrintable(outPath), size.width(), size.height());
    return 0;
}
