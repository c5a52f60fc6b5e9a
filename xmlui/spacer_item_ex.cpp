/*
 * Registers QSpacerItemEx as a layout item; each fixed-extent setter fixes one axis and gives the
 * other zero size with a Minimum policy.
 */
#include "xmlui/spacer_item_ex.h"

#include "xmlui/factory_registry.h"

QX_XMLUI_REGISTER_LAYOUT_ITEM(QSpacerItemEx, QSpacerItemEx)

QSpacerItemEx::QSpacerItemEx(QObject* parent)
    : QObject(parent), QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Expanding) {}

void QSpacerItemEx::setFixHeight(int height) {
    changeSize(0, height, QSizePolicy::Minimum, QSizePolicy::Fixed);
}

void QSpacerItemEx::setFixWidth(int width) {
    changeSize(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
}
