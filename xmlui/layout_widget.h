#pragma once
// QLayoutWidget: a container whose box layout is chosen and tuned through properties, so a layout
// file can describe it with attributes. It paints its style-sheet background like the standard
// widgets do, which is how the windows get their translucent backgrounds.

#include <QBoxLayout>
#include <QSize>
#include <QWidget>

class QSpacerItem;

class QLayoutWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(LayoutType layout READ layoutType WRITE setLayoutType)
    Q_PROPERTY(int margin READ margin WRITE setMargin)
    Q_PROPERTY(int spacing READ spacing WRITE setSpacing)
    Q_PROPERTY(QSize fixSize READ fixSize WRITE setFixSize)
    Q_PROPERTY(int fixHeight READ fixHeight WRITE setFixHeight)
    Q_PROPERTY(int fixWidth READ fixWidth WRITE setFixWidth)

public:
    enum LayoutType { None = 0, VBox = 1, HBox = 2 };
    Q_ENUM(LayoutType)

    explicit QLayoutWidget(QWidget* parent = nullptr);

    LayoutType layoutType() const { return m_layoutType; }
    // Installs a box layout (vertical for VBox, horizontal otherwise) with margin and spacing 0.
    // A widget keeps the first layout installed on it.
    void setLayoutType(LayoutType type);

    // Margin and spacing are stored only; finishLoading() hands them to the layout once all
    // children of the element are in it.
    int margin() const { return m_margin; }
    void setMargin(int margin) { m_margin = margin; }
    int spacing() const { return m_spacing; }
    void setSpacing(int spacing) { m_spacing = spacing; }

    QSize fixSize() const { return size(); }
    void setFixSize(const QSize& size);
    int fixHeight() const { return height(); }
    void setFixHeight(int height);
    int fixWidth() const { return width(); }
    void setFixWidth(int width);

    // Runs applyLayoutSettings() the first time; later calls do nothing.
    void finishLoading();

    // Forwarding operations on the box layout; each does nothing without one.
    void insertWidget(int index, QWidget* widget, int stretch = 0,
                      Qt::Alignment alignment = Qt::Alignment());
    void insertSpacerItem(int index, QSpacerItem* item);
    void insertLayout(int index, QLayout* layout, int stretch = 0);
    void removeItem(QLayoutItem* item);
    void removeWidget(QWidget* widget);
    int count() const;
    QLayoutItem* itemAt(int index) const;

public slots:
    virtual void addWidget(QWidget* widget);
    virtual void addSpacerItem(QSpacerItem* item);
    virtual void applyLayoutSettings();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QBoxLayout* boxLayout() const;

    LayoutType m_layoutType = HBox;
    int m_margin = 0;
    int m_spacing = 0;
    bool m_finished = false;
};
