#pragma once
// The three registries of the layout language: a widget factory per element name, a layout-item
// factory per element name, and a text-to-value converter per property type. Each registry is a
// function-local static, so registrations from any source file may run in any order before main.
//
// A class registers itself beside its own code:
//
//     QX_XMLUI_REGISTER_WIDGET(QMovieLabel, QUI::QMovieLabel)
//
// The macro also defines a link anchor, qxXmlUiAnchor_<Name>(). A static library drops object
// files that nothing refers to, registrations included; code that builds layouts naming a class
// but never calling into that class's source file should call QX_XMLUI_USE(Name) once (or refer
// to the class in some other way) so the registration is linked in.

#include <QHash>
#include <QString>
#include <QVariant>
#include <QWidget>

namespace QUI {

using WidgetCreateFunc = QWidget* (*)(QWidget* parent);
using LayoutItemCreateFunc = QObject* (*)(QWidget* parent);
using ConvertFunc = QVariant (*)(const QString& text);

struct WidgetFactory {
    QString className;
    WidgetCreateFunc create = nullptr;
};

struct LayoutItemFactory {
    QString className;
    LayoutItemCreateFunc create = nullptr;
};

struct PropertyConverter {
    int type = 0;  // QMetaType id
    ConvertFunc convert = nullptr;
};

// Entries are owned by whoever registered them; the registry only points at them.
template <typename Entry, typename Func, typename Product>
class FactoryRegistry {
public:
    void registerFactory(Entry* entry) {
        if (entry) m_entries.insert(entry->className, entry);
    }
    void unregisterFactory(Entry* entry) {
        if (entry && m_entries.value(entry->className) == entry) m_entries.remove(entry->className);
    }
    Func creator(const QString& className) const {
        const Entry* entry = m_entries.value(className);
        return entry ? entry->create : nullptr;
    }
    Product* create(const QString& className, QWidget* parent) const {
        const Func func = creator(className);
        return func ? func(parent) : nullptr;
    }
    bool contains(const QString& className) const { return m_entries.contains(className); }
    QStringList names() const { return m_entries.keys(); }

private:
    QHash<QString, Entry*> m_entries;
};

class WidgetFactoryRegistry : public FactoryRegistry<WidgetFactory, WidgetCreateFunc, QWidget> {
public:
    static WidgetFactoryRegistry& instance();
};

class LayoutItemFactoryRegistry
    : public FactoryRegistry<LayoutItemFactory, LayoutItemCreateFunc, QObject> {
public:
    static LayoutItemFactoryRegistry& instance();
};

class PropertyConverterRegistry {
public:
    static PropertyConverterRegistry& instance();

    void registerConverter(PropertyConverter* entry);
    void unregisterConverter(PropertyConverter* entry);
    // Null when the type has no entry or the entry has no function: the caller passes the text
    // through unchanged.
    ConvertFunc converter(int type) const;

private:
    QHash<int, PropertyConverter*> m_entries;
};

// Static registration objects: they insert their entry when constructed (before main) and take
// it out again at exit.
class WidgetRegistrar {
public:
    WidgetRegistrar(const char* className, WidgetCreateFunc create);
    ~WidgetRegistrar();
    WidgetRegistrar(const WidgetRegistrar&) = delete;
    WidgetRegistrar& operator=(const WidgetRegistrar&) = delete;

private:
    WidgetFactory m_entry;
};

class LayoutItemRegistrar {
public:
    LayoutItemRegistrar(const char* className, LayoutItemCreateFunc create);
    ~LayoutItemRegistrar();
    LayoutItemRegistrar(const LayoutItemRegistrar&) = delete;
    LayoutItemRegistrar& operator=(const LayoutItemRegistrar&) = delete;

private:
    LayoutItemFactory m_entry;
};

class ConverterRegistrar {
public:
    ConverterRegistrar(int type, ConvertFunc convert);
    ~ConverterRegistrar();
    ConverterRegistrar(const ConverterRegistrar&) = delete;
    ConverterRegistrar& operator=(const ConverterRegistrar&) = delete;

private:
    PropertyConverter m_entry;
};

}  // namespace QUI

// Registers Class under the element name Name (written without namespace). Use at namespace scope
// in the class's own source file.
#define QX_XMLUI_REGISTER_WIDGET(Name, ...)                                                     \
    extern "C" void qxXmlUiAnchor_##Name() {}                                                   \
    namespace {                                                                                 \
    const QUI::WidgetRegistrar qxXmlUiRegistrar_##Name(#Name, [](QWidget* parent) -> QWidget* { \
        return new __VA_ARGS__(parent);                                                         \
    });                                                                                         \
    }

#define QX_XMLUI_REGISTER_LAYOUT_ITEM(Name, ...)                                               \
    extern "C" void qxXmlUiAnchor_##Name() {}                                                  \
    namespace {                                                                                \
    const QUI::LayoutItemRegistrar qxXmlUiRegistrar_##Name(#Name,                              \
                                                           [](QWidget* parent) -> QObject* {   \
                                                               return new __VA_ARGS__(parent); \
                                                           });                                 \
    }

// Forces the object file that registers Name into the link. Use at namespace scope.
#define QX_XMLUI_USE(Name)                                                                      \
    extern "C" void qxXmlUiAnchor_##Name();                                                     \
    namespace {                                                                                 \
    [[maybe_unused]] __attribute__((used)) void (*const qxXmlUiKeep_##Name)() = &qxXmlUiAnchor_ \
                                                                                ##Name;         \
    }
