/*
 * Registers the widget under the element name QLayoutWidget. setLayoutType installs the box
 * layout, the add, insert and remove methods forward to it, and finishLoading pushes the stored
 * margin and spacing once. The layout type must be set before children are added, because every
 * forwarding call is dropped while no box layout exists.
 */
#include "xmlui/layout_widget.h"

#include "xmlui/factory_registry.h"

#include <QPainter>
#include <QSpacerItem>
#include <QStyle>
#include <QStyleOption>

QX_XMLUI_REGISTER_WIDGET(QLayoutWidget, QLayoutWidget)

QLayoutWidget::QLayoutWidget(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void QLayoutWidget::setLayoutType(LayoutType type) {
    // An installed layout wins: a second call does nothing, even with another type, so
    // m_layoutType also keeps its first value.
    if (layout()) return;
    QBoxLayout* box = nullptr;
    if (type == VBox) {
        box = new QVBoxLayout(this);
        m_layoutType = VBox;
    } else if (type == HBox) {
        box = new QHBoxLayout(this);
        m_layoutType = HBox;
    } else {
        box = new QHBoxLayout(this);  // the recorded type stays what it was
    }
    // Zero for now, so the layout has no gaps until finishLoading applies the stored values.
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
}

void QLayoutWidget::setFixSize(const QSize& size) {
    setMinimumSize(size);
    setMaximumSize(size);
}

void QLayoutWidget::setFixHeight(int height) {
    setMinimumHeight(height);
    setMaximumHeight(height);
}

void QLayoutWidget::setFixWidth(int width) {
    setMinimumWidth(width);
    setMaximumWidth(width);
}

void QLayoutWidget::finishLoading() {
    if (m_finished) return;
    m_finished = true;
    applyLayoutSettings();
}

// Null when there is no layout, or when a non-box layout was installed some other way; add and
// insert then do nothing.
QBoxLayout* QLayoutWidget::boxLayout() const { return qobject_cast<QBoxLayout*>(layout()); }

void QLayoutWidget::addWidget(QWidget* widget) {
    if (QBoxLayout* box = boxLayout()) box->addWidget(widget);
}

void QLayoutWidget::addSpacerItem(QSpacerItem* item) {
    if (QBoxLayout* box = boxLayout()) box->addSpacerItem(item);
}

void QLayoutWidget::applyLayoutSettings() {
    // Example: margin 8 and spacing 4 give 8 pixels on all four sides and 4 between items.
    if (QLayout* l = layout()) {
        l->setSpacing(m_spacing);
        l->setContentsMargins(m_margin, m_margin, m_margin, m_margin);
    }
}

void QLayoutWidget::insertWidget(int index, QWidget* widget, int stretch, Qt::Alignment alignment) {
    if (QBoxLayout* box = boxLayout()) box->insertWidget(index, widget, stretch, alignment);
}

void QLayoutWidget::insertSpacerItem(int index, QSpacerItem* item) {
    if (QBoxLayout* box = boxLayout()) box->insertSpacerItem(index, item);
}

void QLayoutWidget::insertLayout(int index, QLayout* layout, int stretch) {
    if (QBoxLayout* box = boxLayout()) box->insertLayout(index, layout, stretch);
}

void QLayoutWidget::removeItem(QLayoutItem* item) {
    if (QLayout* l = layout()) l->removeItem(item);
}

void QLayoutWidget::removeWidget(QWidget* widget) {
    if (QLayout* l = layout()) l->removeWidget(widget);
}

int QLayoutWidget::count() const { return layout() ? layout()->count() : 0; }

QLayoutItem* QLayoutWidget::itemAt(int index) const {
    return layout() ? layout()->itemAt(index) : nullptr;
}

// A plain QWidget subclass draws no style-sheet background unless it asks the style to paint
// PE_Widget here.
void QLayoutWidget::paintEvent(QPaintEvent*) {
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
