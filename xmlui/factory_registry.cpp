/*
 * Holds the three process-wide registries, each a function-local static built on first use, and
 * the registrar objects that add an entry when constructed and remove it when destroyed. A
 * registrar owns its entry and gives the registry only its address, so the entry lives exactly as
 * long as the registrar. Because instance() builds each registry on demand, a registrar
 * constructed during static initialisation still finds one.
 */
#include "xmlui/factory_registry.h"

namespace QUI {

WidgetFactoryRegistry& WidgetFactoryRegistry::instance() {
    static WidgetFactoryRegistry registry;
    return registry;
}

LayoutItemFactoryRegistry& LayoutItemFactoryRegistry::instance() {
    static LayoutItemFactoryRegistry registry;
    return registry;
}

PropertyConverterRegistry& PropertyConverterRegistry::instance() {
    static PropertyConverterRegistry registry;
    return registry;
}

void PropertyConverterRegistry::registerConverter(PropertyConverter* entry) {
    // A second converter for the same type replaces the first in the map.
    if (entry) m_entries.insert(entry->type, entry);
}

void PropertyConverterRegistry::unregisterConverter(PropertyConverter* entry) {
    // Removal happens only while this entry is the one stored, so destroying a replaced registrar
    // leaves the newer converter registered.
    if (entry && m_entries.value(entry->type) == entry) m_entries.remove(entry->type);
}

ConvertFunc PropertyConverterRegistry::converter(int type) const {
    const PropertyConverter* entry = m_entries.value(type);
    // An unregistered type finds no entry and answers nullptr.
    return entry ? entry->convert : nullptr;
}

WidgetRegistrar::WidgetRegistrar(const char* className, WidgetCreateFunc create) {
    // The class name is read as Latin-1.
    m_entry.className = QString::fromLatin1(className);
    m_entry.create = create;
    WidgetFactoryRegistry::instance().registerFactory(&m_entry);
}

WidgetRegistrar::~WidgetRegistrar() {
    WidgetFactoryRegistry::instance().unregisterFactory(&m_entry);
}

LayoutItemRegistrar::LayoutItemRegistrar(const char* className, LayoutItemCreateFunc create) {
    m_entry.className = QString::fromLatin1(className);
    m_entry.create = create;
    LayoutItemFactoryRegistry::instance().registerFactory(&m_entry);
}

LayoutItemRegistrar::~LayoutItemRegistrar() {
    LayoutItemFactoryRegistry::instance().unregisterFactory(&m_entry);
}

ConverterRegistrar::ConverterRegistrar(int type, ConvertFunc convert) {
    m_entry.type = type;
    m_entry.convert = convert;
    PropertyConverterRegistry::instance().registerConverter(&m_entry);
}

ConverterRegistrar::~ConverterRegistrar() {
    PropertyConverterRegistry::instance().unregisterConverter(&m_entry);
}

}  // namespace QUI
