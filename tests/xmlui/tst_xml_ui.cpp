// The layout loader: building, nesting rules, root checks, attribute conversion and style sheets.

#include "tests/support/nested_text.h"
#include "tests/xmlui/log_capture.h"
#include "xmlui/factory_registry.h"
#include "xmlui/layout_widget.h"
#include "xmlui/property_converters.h"
#include "xmlui/spacer_item_ex.h"
#include "xmlui/xml_ui.h"

#include <QBoxLayout>
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QMargins>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A widget with one property of each structured type, to see the converters at work.
class ProbeWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor tint MEMBER m_tint)
    Q_PROPERTY(QMargins gaps MEMBER m_gaps)
    Q_PROPERTY(QRect area MEMBER m_area)
    Q_PROPERTY(QRectF areaF MEMBER m_areaF)
    Q_PROPERTY(QPoint spot MEMBER m_spot)
    Q_PROPERTY(QSizeF extentF MEMBER m_extentF)

public:
    using QWidget::QWidget;
    QColor m_tint = Qt::magenta;
    QMargins m_gaps{9, 9, 9, 9};
    QRect m_area{1, 1, 1, 1};
    QRectF m_areaF{1, 1, 1, 1};
    QPoint m_spot{7, 7};
    QSizeF m_extentF{7, 7};
};

QX_XMLUI_REGISTER_WIDGET(ProbeWidget, ProbeWidget)

class TestXmlUi : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<LogCapture> m_log;
    QTemporaryDir m_dir;

    // Writes a layout file and builds it under a fresh host.
    QWidget* build(const QByteArray& xml, QWidget* host) {
        const QString path = m_dir.filePath(QStringLiteral("layout.xml"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return nullptr;
        file.write(xml);
        file.close();
        return QXmlUI::createFromFile(path, host);
    }
    static QByteArray wrap(const QByteArray& body) {
        return "<?xml version=\"1.0\"?>\n<xmlui>" + body + "</xmlui>";
    }

private slots:
    void initTestCase() { m_log = std::make_unique<LogCapture>(); }

    void fixedVerticalBox() {
        QWidget host;
        QWidget* top = build(wrap("<QLayoutWidget layout=\"VBox\" spacing=\"6\" margin=\"0\" "
                                  "fixSize=\"380, 170\"><QLabel text=\"a\"/><QLabel text=\"b\"/>"
                                  "<QLabel text=\"c\"/></QLayoutWidget>"),
                             &host);
        auto* box = qobject_cast<QLayoutWidget*>(top);
        QVERIFY(box);
        QCOMPARE(box->parentWidget(), &host);
        QCOMPARE(box->minimumSize(), QSize(380, 170));
        QCOMPARE(box->maximumSize(), QSize(380, 170));
        auto* layout = qobject_cast<QVBoxLayout*>(box->layout());
        QVERIFY(layout);
        QCOMPARE(layout->spacing(), 6);
        QCOMPARE(layout->contentsMargins(), QMargins(0, 0, 0, 0));
        QCOMPARE(layout->count(), 3);
        box->resize(380, 170);
        box->layout()->activate();
        const QList<QLabel*> labels = box->findChildren<QLabel*>();
        QCOMPARE(labels.size(), 3);
        QCOMPARE(labels[1]->y() - labels[0]->geometry().bottom() - 1, 6);
        QCOMPARE(labels[0]->x(), 0);
    }

    void stackedPagesKeepDocumentOrderAndSpacersAddNone() {
        QWidget host;
        QWidget* top = build(wrap("<QStackedWidget><QLayoutWidget objectName=\"p0\"/>"
                                  "<QSpacerItemEx/><QLayoutWidget objectName=\"p1\"/>"
                                  "<QLayoutWidget objectName=\"p2\"/></QStackedWidget>"),
                             &host);
        auto* stack = qobject_cast<QStackedWidget*>(top);
        QVERIFY(stack);
        QCOMPARE(stack->count(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(stack->widget(i)->objectName(), QStringLiteral("p%1").arg(i));
        }
        QCOMPARE(stack->currentIndex(), 0);
        // the spacer exists as a child object but is no page
        QCOMPARE(stack->findChildren<QSpacerItemEx*>().size(), 1);
    }

    void unregisteredElementIsSkippedWithItsSubtree() {
        QWidget host;
        QWidget* top = build(wrap("<QLayoutWidget layout=\"HBox\"><QLabel objectName=\"before\"/>"
                                  "<QFrame objectName=\"frame\"><QLabel objectName=\"inner\"/>"
                                  "</QFrame><QLabel objectName=\"after\"/></QLayoutWidget>"),
                             &host);
        QVERIFY(top);
        QVERIFY(top->findChild<QLabel*>(QStringLiteral("before")));
        QVERIFY(top->findChild<QLabel*>(QStringLiteral("after")));
        QVERIFY(!host.findChild<QWidget*>(QStringLiteral("frame")));
        QVERIFY(!host.findChild<QWidget*>(QStringLiteral("inner")));
        QCOMPARE(top->layout()->count(), 2);
    }

    void rootChecks_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("firstName");  // empty: nothing is built
        QTest::newRow("no child") << QByteArray("<?xml version=\"1.0\"?><xmlui/>") << QString();
        QTest::newRow("upper-case root")
            << QByteArray("<?xml version=\"1.0\"?><XMLUI><QLabel objectName=\"x\"/></XMLUI>")
            << QString();
        QTest::newRow("not xml") << QByteArray("<xmlui><QLabel") << QString();
        QTest::newRow("two children")
            << wrap("<QLabel objectName=\"first\"/><QLabel objectName=\"second\"/>")
            << QStringLiteral("first");
        QTest::newRow("comment first")
            << wrap("<!-- note --><QLabel objectName=\"first\"/>") << QStringLiteral("first");
    }

    void rootChecks() {
        QFETCH(QByteArray, xml);
        QFETCH(QString, firstName);
        QWidget host;
        m_log->take();
        QWidget* top = build(xml, &host);
        QCOMPARE(m_log->take().count(QStringLiteral("QXmlUI::createFromFile")), 1);
        if (firstName.isEmpty()) {
            QVERIFY(!top);
            QVERIFY(host.findChildren<QWidget*>().isEmpty());
        } else {
            QVERIFY(top);
            QCOMPARE(top->objectName(), firstName);
            QCOMPARE(host.findChildren<QLabel*>().size(), 1);
        }
    }

    void missingFileIsLogged() {
        m_log->take();
        QVERIFY(!QXmlUI::createFromFile(m_dir.filePath(QStringLiteral("absent.xml")), nullptr));
        QVERIFY(m_log->take().contains(QStringLiteral("QXmlUI::createFromFile not exists")));
        build(wrap("<QLabel/>"), nullptr);  // keeps nothing: the label is deleted below
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QLabel*>(w)) delete w;
        }
        QVERIFY(m_log->take().contains(QStringLiteral("QXmlUI::createFromFile loadXmlOk")));
    }

    // A spacer at the top of a file without a host has nowhere to go: nothing is returned and
    // nothing is kept (LeakSanitizer watches the sanitizer build).
    void topLevelSpacerWithoutHostIsNotKept() {
        QVERIFY(!build(wrap("<QSpacerItemEx fixWidth=\"10\"/>"), nullptr));
    }

    // A broken UTF-8 character does not swallow the markup after it (the parser used to step
    // over the quote, and at the end of a file over the end of the buffer).
    void brokenCharacterKeepsTheMarkupAfterIt() {
        QWidget host;
        QWidget* top = build(wrap("<QLabel objectName=\"tip\" text=\"\xE8\xAF\xB7\xE5\"/>"), &host);
        auto* label = qobject_cast<QLabel*>(top);
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("请\uFFFD"));
    }

    void attributes() {
        QWidget host;
        QWidget* top = build(
            wrap("<QLayoutWidget layout=\"VBox\" fixSize=\"12\" colour=\"1,2,3\">"
                 "<QRadioButton objectName=\"radio\" checked=\"true\" txet=\"typo\" text=\"黑色\"/>"
                 "<QLineEdit objectName=\"edit\" maxLength=\"30\"/>"
                 "<QLabel objectName=\"sized\" minimumSize=\"280,120\" maximumSize=\"280,100\"/>"
                 "</QLayoutWidget>"),
            &host);
        auto* box = qobject_cast<QLayoutWidget*>(top);
        QVERIFY(box);
        // one number is too few: the invalid size -1 x -1 is assigned
        QCOMPARE(box->minimumSize(), QSize(0, 0));
        QCOMPARE(box->maximumSize(), QSize(0, 0));
        auto* radio = box->findChild<QRadioButton*>(QStringLiteral("radio"));
        QVERIFY(radio);
        QVERIFY(radio->isChecked());
        QCOMPARE(radio->text(), QStringLiteral("黑色"));
        auto* edit = box->findChild<QLineEdit*>(QStringLiteral("edit"));
        QVERIFY(edit);
        QCOMPARE(edit->maxLength(), 30);
        // minimum first, then maximum; neither changes the other
        auto* sized = box->findChild<QLabel*>(QStringLiteral("sized"));
        QCOMPARE(sized->minimumSize(), QSize(280, 120));
        QCOMPARE(sized->maximumSize(), QSize(280, 100));
    }

    void converters_data() {
        QTest::addColumn<QByteArray>("attribute");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("colour rgb")
            << QByteArray("tint") << "10, 20,30" << QVariant(QColor(10, 20, 30, 255));
        QTest::newRow("colour rgba")
            << QByteArray("tint") << "10,20,30,40" << QVariant(QColor(10, 20, 30, 40));
        QTest::newRow("colour too short") << QByteArray("tint") << "10,20" << QVariant(QColor());
        QTest::newRow("margins truncated") << QByteArray("gaps") << "1.9,-2.7,3,4,99"
                                           << QVariant::fromValue(QMargins(1, -2, 3, 4));
        QTest::newRow("margins too short")
            << QByteArray("gaps") << "1,2,3" << QVariant::fromValue(QMargins(0, 0, 0, 0));
        QTest::newRow("rect rounded")
            << QByteArray("area") << "1.5, 2.4, ,4" << QVariant(QRect(2, 2, 0, 4));
        QTest::newRow("rect too short") << QByteArray("area") << "1,2,3" << QVariant(QRect());
        QTest::newRow("rectF") << QByteArray("areaF") << "0.5,1,2,3"
                               << QVariant(QRectF(0.5, 1, 2, 3));
        QTest::newRow("point") << QByteArray("spot") << " 3.6 , 4" << QVariant(QPoint(4, 4));
        QTest::newRow("point too short") << QByteArray("spot") << "3" << QVariant(QPoint(0, 0));
        QTest::newRow("sizeF too short")
            << QByteArray("extentF") << "3" << QVariant(QSizeF(-1, -1));
    }

    void converters() {
        QFETCH(QByteArray, attribute);
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        QWidget host;
        QWidget* top =
            build(wrap("<ProbeWidget " + attribute + "=\"" + text.toUtf8() + "\"/>"), &host);
        QVERIFY(top);
        QCOMPARE(top->property(attribute.constData()), expected);
    }

    void includeBuildsInsideTheTarget() {
        // The include path is relative to the resource root: the tip layout is a small one.
        QWidget host;
        QWidget* top =
            build(wrap("<QLayoutWidget objectName=\"outer\" layout=\"VBox\" "
                       "xmlPath=\"qform/layout/qtipform.xml\"><QLabel objectName=\"own\"/>"
                       "</QLayoutWidget>"),
                  &host);
        QVERIFY(top);
        QLayout* layout = top->layout();
        QCOMPARE(layout->count(), 2);
        QCOMPARE(layout->itemAt(0)->widget()->objectName(), QStringLiteral("clientWidget"));
        QCOMPARE(layout->itemAt(1)->widget()->objectName(), QStringLiteral("own"));
        QVERIFY(top->findChild<QLabel*>(QStringLiteral("errorTipsLabel")));
    }

    void selfIncludeStops() {
        QWidget host;
        m_log->take();
        QVERIFY(QXmlUI::createFromFile(QStringLiteral(":/tests/self_include.xml"), &host));
        QVERIFY(m_log->take().contains(QStringLiteral("nested too deep")));
        QCOMPARE(host.findChildren<QLayoutWidget*>().size(), 16);
    }

    // Elements build recursively; a file nested past 64 elements is refused before anything is
    // built, however deep it goes.
    void deepNesting_data() {
        QTest::addColumn<int>("depth");
        for (int depth : nested::kDepths) QTest::addRow("%d elements", depth) << depth;
    }
    void deepNesting() {
        QFETCH(int, depth);
        // <xmlui> and depth - 1 layout widgets inside one another.
        const std::string body = nested::Repeated("<QLayoutWidget>", "</QLayoutWidget>", depth - 1);
        QWidget host;
        m_log->take();
        QWidget* top = build(wrap(QByteArray::fromStdString(body)), &host);
        if (depth <= 64) {
            QVERIFY(top);
            QCOMPARE(host.findChildren<QLayoutWidget*>().size(), depth - 1);
        } else {
            QVERIFY(!top);
            QVERIFY(host.findChildren<QWidget*>().isEmpty());
            QVERIFY(m_log->take().contains(QStringLiteral("nested too deep")));
        }
    }

    void styleSheetFile() {
        QWidget widget;
        widget.setStyleSheet(QStringLiteral("QWidget{color:red;}"));
        QVERIFY(!QXmlUI::loadStyleSheetFile(&widget, m_dir.filePath(QStringLiteral("none.qss"))));
        QCOMPARE(widget.styleSheet(), QStringLiteral("QWidget{color:red;}"));
        QVERIFY(
            QXmlUI::loadStyleSheetFile(&widget, QStringLiteral(":/qform/stylesheet/qtipform.qss")));
        QVERIFY(widget.styleSheet().contains(QStringLiteral("errorTipsLabel")));
    }

    void registriesLookUpAndUnregister() {
        auto& widgets = QUI::WidgetFactoryRegistry::instance();
        QVERIFY(widgets.creator(QStringLiteral("QLabel")));
        QVERIFY(!widgets.creator(QStringLiteral("QFrame")));
        QVERIFY(!widgets.create(QStringLiteral("QFrame"), nullptr));
        QUI::WidgetFactory empty{QStringLiteral("Hollow"), nullptr};
        widgets.registerFactory(&empty);
        QVERIFY(widgets.contains(QStringLiteral("Hollow")));
        QVERIFY(!widgets.create(QStringLiteral("Hollow"), nullptr));
        widgets.unregisterFactory(&empty);
        QVERIFY(!widgets.contains(QStringLiteral("Hollow")));
        QVERIFY(
            QUI::LayoutItemFactoryRegistry::instance().creator(QStringLiteral("QSpacerItemEx")));
        QCOMPARE(QMetaType::fromName("QMargins").id(), QUI::marginsMetaTypeId());
        const QStringList expected = {
            QStringLiteral("QLayoutWidget"), QStringLiteral("QWidget"),
            QStringLiteral("QDialog"),       QStringLiteral("QPushButton"),
            QStringLiteral("QLabel"),        QStringLiteral("QCheckBox"),
            QStringLiteral("QLineEdit"),     QStringLiteral("QStackedWidget"),
            QStringLiteral("QListWidget"),   QStringLiteral("QRadioButton"),
            QStringLiteral("QComboBox"),     QStringLiteral("QScrollArea"),
            QStringLiteral("QTextEdit"),     QStringLiteral("QSlider"),
            QStringLiteral("QTextBrowser"),  QStringLiteral("QMovieLabel"),
            QStringLiteral("QPhotoLabel"),   QStringLiteral("QHotKeyLineEdit"),
            QStringLiteral("QClickedLabel")};
        for (const QString& name : expected) QVERIFY2(widgets.contains(name), qPrintable(name));
    }
};

QTEST_MAIN(TestXmlUi)
#include "tst_xml_ui.moc"
