#pragma once
// QSpacerItemEx: a spacer that is also a QObject, so a layout file can give it a fixed extent.
// A bare spacer expands in both directions; "fixHeight" makes a fixed vertical gap and "fixWidth"
// a fixed horizontal one.

#include <QObject>
#include <QSpacerItem>

class QSpacerItemEx : public QObject, public QSpacerItem {
    Q_OBJECT
    Q_PROPERTY(int fixHeight READ fixHeight WRITE setFixHeight)
    Q_PROPERTY(int fixWidth READ fixWidth WRITE setFixWidth)

public:
    // The parent is the widget whose element holds the spacer; a layout that takes the spacer
    // deletes it, which also takes it out of the parent's children.
    explicit QSpacerItemEx(QObject* parent = nullptr);

    int fixHeight() const { return sizeHint().height(); }
    void setFixHeight(int height);
    int fixWidth() const { return sizeHint().width(); }
    void setFixWidth(int width);
};
