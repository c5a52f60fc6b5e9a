// QLayoutWidget's layout, spacing and finish rules, and QSpacerItemEx's fixed extents.

#include "xmlui/layout_widget.h"
#include "xmlui/spacer_item_ex.h"

#include <QBoxLayout>
#include <QLabel>
#include <QTest>

class TestLayoutWidget : public QObject {
    Q_OBJECT

private slots:
    // Each row holds the value written to the layout property, the value read back, and whether
    // the installed box runs top to bottom.
    void layoutProperty_data() {
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("recorded");
        QTest::addColumn<bool>("vertical");
        QTest::newRow("VBox") << int(QLayoutWidget::VBox) << int(QLayoutWidget::VBox) << true;
        QTest::newRow("HBox") << int(QLayoutWidget::HBox) << int(QLayoutWidget::HBox) << false;
        // None installs a horizontal box and leaves the recorded type as it was
        QTest::newRow("None") << int(QLayoutWidget::None) << int(QLayoutWidget::HBox) << false;
    }

    void layoutProperty() {
        QFETCH(int, written);
        QFETCH(int, recorded);
        QFETCH(bool, vertical);
        QLayoutWidget widget;
        // A fresh widget has no layout until the property is set.
        QVERIFY(!widget.layout());
        QVERIFY(widget.setProperty("layout", written));
        QCOMPARE(widget.property("layout").toInt(), recorded);
        auto* box = qobject_cast<QBoxLayout*>(widget.layout());
        QVERIFY(box);
        QCOMPARE(box->direction() == QBoxLayout::TopToBottom, vertical);
        // The box is installed with zero spacing and no margins; the stored values are applied
        // later by finishLoading.
        QCOMPARE(box->spacing(), 0);
        QCOMPARE(box->contentsMargins(), QMargins());
        // the first layout stays
        widget.setLayoutType(vertical ? QLayoutWidget::HBox : QLayoutWidget::VBox);
        QCOMPARE(widget.layout(), box);
    }

    // The property also takes the enumerator's name as a string, which QObject::setProperty
    // converts through the registered enum.
    void layoutTakesTheEnumeratorName() {
        QLayoutWidget widget;
        QVERIFY(widget.setProperty("layout", QStringLiteral("VBox")));
        QCOMPARE(widget.layoutType(), QLayoutWidget::VBox);
    }

    void marginAndSpacingWaitForTheFinishStep() {
        QLayoutWidget widget;
        widget.setLayoutType(QLayoutWidget::VBox);
        widget.setSpacing(6);
        widget.setMargin(4);
        // Spacing set before finishLoading is only stored, so the box still shows 0.
        QCOMPARE(widget.layout()->spacing(), 0);
        widget.finishLoading();
        QCOMPARE(widget.layout()->spacing(), 6);
        QCOMPARE(widget.layout()->contentsMargins(), QMargins(4, 4, 4, 4));
        // later changes are stored only
        widget.setSpacing(20);
        widget.finishLoading();
        QCOMPARE(widget.spacing(), 20);
        // The stored value is 20, but the layout keeps 6: the second finishLoading does not apply
        // it again.
        QCOMPARE(widget.layout()->spacing(), 6);
    }

    // With no layout type set, added widgets and spacers are not arranged: count is 0, itemAt
    // gives null, and the label stays a plain child.
    void withoutLayoutChildrenAreNotArranged() {
        QLayoutWidget widget;
        auto* label = new QLabel(QStringLiteral("x"), &widget);
        widget.addWidget(label);
        QSpacerItemEx spacer;
        widget.addSpacerItem(&spacer);
        widget.finishLoading();
        QVERIFY(!widget.layout());
        QCOMPARE(widget.count(), 0);
        QVERIFY(!widget.itemAt(0));
        QCOMPARE(label->parentWidget(), &widget);
    }

    // The default horizontal policy is Expanding, so an unfixed layout widget takes the free
    // width.
    void fixedSizes() {
        QLayoutWidget widget;
        QCOMPARE(widget.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        // fixSize sets minimum and maximum together, and reading it back gives the current size.
        widget.setProperty("fixSize", QSize(165, 46));
        QCOMPARE(widget.minimumSize(), QSize(165, 46));
        QCOMPARE(widget.maximumSize(), QSize(165, 46));
        QCOMPARE(widget.property("fixSize").toSize(), widget.size());
        // setFixHeight and setFixWidth each pin only their own direction.
        widget.setFixHeight(30);
        QCOMPARE(widget.minimumHeight(), 30);
        QCOMPARE(widget.maximumHeight(), 30);
        widget.setFixWidth(70);
        QCOMPARE(widget.minimumWidth(), 70);
        QCOMPARE(widget.maximumWidth(), 70);
    }

    // A fixed 10 px gap sits between two 20 px labels, and a spacer with no fixed extent takes the
    // rest of the height.
    void spacerGapsInAVerticalBox() {
        QLayoutWidget widget;
        widget.setLayoutType(QLayoutWidget::VBox);
        auto* top = new QLabel(QStringLiteral("top"), &widget);
        top->setFixedHeight(20);
        auto* bottom = new QLabel(QStringLiteral("bottom"), &widget);
        bottom->setFixedHeight(20);
        auto* gap = new QSpacerItemEx(&widget);
        gap->setFixHeight(10);
        auto* stretch = new QSpacerItemEx(&widget);
        widget.addWidget(top);
        widget.addSpacerItem(gap);
        widget.addWidget(bottom);
        widget.addSpacerItem(stretch);
        widget.finishLoading();
        QCOMPARE(gap->fixHeight(), 10);
        // A fixed height makes the spacer's vertical policy Fixed, while the spacer with no fixed
        // extent stays Expanding both ways.
        QCOMPARE(gap->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(stretch->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(stretch->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        widget.resize(100, 200);
        widget.layout()->activate();
        // Worked numbers: top is at y 0 with height 20 and bottom is at y 30, so 30 - (0 + 20) =
        // 10.
        QCOMPARE(bottom->y() - (top->y() + top->height()), 10);
        QCOMPARE(top->y(), 0);  // the stretch at the end takes the free space
    }

    void spacerFixedWidth() {
        QSpacerItemEx spacer;
        spacer.setProperty("fixWidth", 15);
        // A fixed width only gives a size hint of 15 by 0, with a Fixed horizontal and a Minimum
        // vertical policy.
        QCOMPARE(spacer.sizeHint(), QSize(15, 0));
        QCOMPARE(spacer.property("fixWidth").toInt(), 15);
        QCOMPARE(spacer.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(spacer.sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
    }
};

QTEST_MAIN(TestLayoutWidget)
#include "tst_layout_widget.moc"
