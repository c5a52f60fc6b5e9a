#pragma once
// QXmlUI builds live widget trees from XML layout files and applies style sheet files.
//
// A layout file has the root element "xmlui"; its first child element describes the top widget.
// Every element names a registered widget or layout-item class (factory_registry.h), every
// attribute a Qt property of the created object ("xmlPath" includes another layout file from the
// resource root), and nesting decides which box layout or stacked widget a child goes into.
// A window applies its style sheet, builds its layout into a host, then finds its widgets by
// object name. All of it runs on the GUI thread.

#include <QString>

class QObject;
class QWidget;
class TiXmlElement;

class QXmlUI {
public:
    // Builds the layout file at path (a resource path such as ":/qform/layout/qloginform.xml")
    // under host (may be null) and returns the top widget, or null.
    static QWidget* createFromFile(const QString& path, QWidget* host);

    // Builds an element and its subtree; null when the element names no registered widget class
    // (it is then tried as a layout item).
    static QWidget* createWidget(const TiXmlElement* element, QWidget* parent);

    // Builds a layout-item element; null when its name is not registered.
    static QObject* createLayoutItem(const TiXmlElement* element, QWidget* parent);

    // Applies every attribute of element to target, in document order.
    static void applyAttributes(const TiXmlElement* element, QObject* target);

    // Sets the whole file as widget's style sheet; false, changing nothing, when it cannot be read.
    static bool loadStyleSheetFile(QWidget* widget, const QString& path);
};
