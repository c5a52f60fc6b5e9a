#include "xmlui/xml_ui.h"

#include "log/file_log.h"
#include "xmlui/factory_registry.h"
#include "xmlui/layout_widget.h"
#include "xmlui/property_converters.h"
#include "xmlui/spacer_item_ex.h"
#include "xmlui/xml_depth.h"

#include <QFile>
#include <QMetaProperty>
#include <QStackedWidget>
#include <QTextStream>
#include <QWidget>

#include <tinyxml.h>

// The toolkit's own classes register themselves in their own files; referring to them here keeps
// those registrations in every link that builds layouts.
QX_XMLUI_USE(QLayoutWidget)
QX_XMLUI_USE(QSpacerItemEx)
QX_XMLUI_USE(QWidget)
QX_XMLUI_USE(QMovieLabel)
QX_XMLUI_USE(QPhotoLabel)
QX_XMLUI_USE(QHotKeyLineEdit)
QX_XMLUI_USE(QClickedLabel)

namespace {

// Files included through "xmlPath" nest; a file that includes itself would recurse until the
// stack runs out, so nesting stops here.
constexpr int kMaxIncludeDepth = 16;
int g_includeDepth = 0;

struct IncludeLevel {
    IncludeLevel() { ++g_includeDepth; }
    ~IncludeLevel() { --g_includeDepth; }
    IncludeLevel(const IncludeLevel&) = delete;
    IncludeLevel& operator=(const IncludeLevel&) = delete;
};

}  // namespace

QWidget* QXmlUI::createFromFile(const QString& path, QWidget* host) {
    QUI::marginsMetaTypeId();
    if (g_includeDepth >= kMaxIncludeDepth) {
        LogWrite("QXmlUI::createFromFile includes nested too deep");
        return nullptr;
    }
    const IncludeLevel level;
    if (!QFile::exists(path)) {
        LogWrite("QXmlUI::createFromFile not exists");
        return nullptr;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        LogWrite("QXmlUI::createFromFile open fail");
        return nullptr;
    }
    // TinyXML steps over a UTF-8 character by the length its first byte announces, so a broken
    // character (at the end of the text above all) would make it step over the terminating NUL
    // and read on past the buffer. Broken characters become U+FFFD first, and a few spare NULs
    // follow the text.
    QByteArray bytes = QString::fromUtf8(file.readAll()).toUtf8();
    file.close();
    if (!XmlNestingWithinBound(bytes)) {
        LogWrite("QXmlUI::createFromFile nested too deep or not well-formed");
        return nullptr;
    }
    bytes.append(QByteArray(8, '\0'));

    TiXmlDocument document;
    document.Parse(bytes.constData(), nullptr, TIXML_DEFAULT_ENCODING);
    LogWrite("QXmlUI::createFromFile loadXmlOk");
    // A document that does not parse may still hold the elements read before the fault.
    if (document.Error()) return nullptr;

    const TiXmlElement* root = document.RootElement();
    if (!root || root->ValueStr() != "xmlui") return nullptr;
    const TiXmlElement* top = root->FirstChildElement();
    if (!top) return nullptr;
    return createWidget(top, host);
}

QWidget* QXmlUI::createWidget(const TiXmlElement* element, QWidget* parent) {
    if (!element) return nullptr;
    const QString name = QString::fromUtf8(element->Value());
    QWidget* widget = QUI::WidgetFactoryRegistry::instance().create(name, parent);
    if (!widget) {
        createLayoutItem(element, parent);
        return nullptr;
    }
    applyAttributes(element, widget);

    if (auto* box = qobject_cast<QLayoutWidget*>(parent)) {
        box->addWidget(widget);
    } else if (auto* stack = qobject_cast<QStackedWidget*>(parent)) {
        stack->addWidget(widget);
    }

    for (const TiXmlElement* child = element->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        createWidget(child, widget);
    }

    if (auto* box = qobject_cast<QLayoutWidget*>(widget)) box->finishLoading();
    return widget;
}

QObject* QXmlUI::createLayoutItem(const TiXmlElement* element, QWidget* parent) {
    if (!element) return nullptr;
    const QString name = QString::fromUtf8(element->Value());
    QObject* item = QUI::LayoutItemFactoryRegistry::instance().create(name, parent);
    if (!item) return nullptr;
    // With no parent (a layout item at the top of a file) nobody would ever delete it.
    if (!parent) {
        delete item;
        return nullptr;
    }
    applyAttributes(element, item);
    if (auto* box = qobject_cast<QLayoutWidget*>(parent)) {
        if (auto* spacer = qobject_cast<QSpacerItemEx*>(item)) box->addSpacerItem(spacer);
    }
    return item;
}

void QXmlUI::applyAttributes(const TiXmlElement* element, QObject* target) {
    if (!element || !target) return;
    const QMetaObject* meta = target->metaObject();
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute;
         attribute = attribute->Next()) {
        const std::string& name = attribute->NameTStr();
        if (name.empty()) continue;
        const QString value = QString::fromUtf8(attribute->Value());
        if (name == "xmlPath") {
            // Only a widget can host the included tree; under anything else it would become an
            // orphan window that nobody deletes.
            if (auto* host = qobject_cast<QWidget*>(target)) {
                createFromFile(QStringLiteral(":/%1").arg(value), host);
            }
            continue;
        }
        const int index = meta->indexOfProperty(name.c_str());
        if (index < 0) continue;
        const QMetaProperty property = meta->property(index);
        const QUI::ConvertFunc convert =
            QUI::PropertyConverterRegistry::instance().converter(property.metaType().id());
        const QVariant converted = convert ? convert(value) : QVariant(value);
        property.write(target, converted);
    }
}

bool QXmlUI::loadStyleSheetFile(QWidget* widget, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    QTextStream stream(&file);
    const QString text = stream.readAll();
    if (widget) widget->setStyleSheet(text);
    file.close();
    return true;
}
