// Every shipped layout builds, and every widget its window looks up by name is there with the
// class the window expects. Classes that live in other folders (the rich view, the keyword list)
// may be missing from this link: for them the element in the file is checked instead.

#include "xmlui/factory_registry.h"
#include "xmlui/layout_widget.h"
#include "xmlui/xml_ui.h"

#include <QDomDocument>
#include <QFile>
#include <QStackedWidget>
#include <QTest>

namespace {

// One widget a window looks up by name, the tag it must appear under in the layout XML, and the
// class the built widget must inherit.
struct Expected {
    // Matched against the objectName attribute in the file and against findChild on the built
    // tree, so it must match both exactly, case included.
    const char* name;
    const char* element;    // element name in the layout file
    const char* className;  // class of the built widget
};

struct LayoutCase {
    // Base name with no extension: the test puts it into both the .xml layout path and the .qss
    // stylesheet path, and it also names the data row.
    const char* file;
    QSize clientSize;  // fixed size of clientWidget; invalid: not fixed
    QList<Expected> widgets;
    QList<QPair<const char*, QStringList>> stacks;  // stacked widget -> page names in order
};

// Gives one Expected per name, all sharing the same tag and class; the widgets list of a case is
// built by joining several of these with +.
QList<Expected> named(const char* element, const char* className, const QStringList& names) {
    QList<Expected> list;
    for (const QString& n : names) {
        // the names outlive the list: they are kept in a static pool
        static QList<QByteArray> pool;
        // The pool is never cleared, so every call to cases() appends its names again; the
        // pointers handed out stay valid for the rest of the run.
        pool.append(n.toLatin1());
        // last() is the copy just appended, so the entry points at bytes owned by the pool and not
        // by the temporary n.
        list.append({pool.last().constData(), element, className});
    }
    return list;
}

QStringList words(const char* text) {
    // SkipEmptyParts lets a name list end in a space before the next adjacent literal, as in
    // "nickNameLabel " "offliveLabel", without making an empty name.
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Tag and class are the same string here; named() is called directly only where they differ, as
// with the QUI:: classes.
QList<Expected> layoutWidgets(const char* names) {
    return named("QLayoutWidget", "QLayoutWidget", words(names));
}
QList<Expected> buttons(const char* names) {
    return named("QPushButton", "QPushButton", words(names));
}
QList<Expected> labels(const char* names) { return named("QLabel", "QLabel", words(names)); }

// Each case lists only the widgets and pages its window looks up. For QUI classes the tag is bare
// while className carries the namespace, because QObject::inherits compares against the
// meta-object class name, which includes it.
QList<LayoutCase> cases() {
    QList<LayoutCase> all;
    // The client widget is fixed at 330x162; the four pages of loginStacedWidget must appear in
    // exactly this order.
    all.append({"qloginform",
                QSize(330, 162),
                layoutWidgets("clientWidget loginInputLayout") +
                    named("QStackedWidget", "QStackedWidget", words("loginStacedWidget")) +
                    named("QMovieLabel", "QUI::QMovieLabel", words("loadingMoviveLabel")) +
                    buttons("btnOk btnCancel backBtn backBtnTimeout retryBtnTimeout") +
                    labels("warningLabel loginPortraitLabel searchResultLabel nickNameLabel "
                           "offliveLabel") +
                    named("QLineEdit", "QLineEdit", words("inputText")),
                {{"loginStacedWidget",
                  words("loginInputLayout loginingLayout loginTimeoutLayout liveOffLayout")}}});
    // The QRichTextEdit entries may have no factory in this link; then only their tags in the file
    // are checked, and richEidtUi is also dropped from the expected pages of
    // publicChatStacedWidget.
    all.append({"qmainform",
                QSize(280, 480),
                layoutWidgets("clientWidget contentWidget userInfoWidget hUserInfoWidget "
                              "roomCountsWidget publicChatWidget") +
                    named("QElidedLabel", "QUI::QElidedLabel", words("nickNameLabel")) +
                    labels("userAmountLabel tipTextLabel giftSplit activityLabel") +
                    buttons("btnInteraction") +
                    named("QStackedWidget", "QStackedWidget",
                          words("publicChatStacedWidget giftStacedWidget")) +
                    named("QRichTextEdit", "QRichTextEdit", words("richEidtUi giftRichEdit")),
                {{"publicChatStacedWidget", words("publicChatWidget richEidtUi")}}});
    // QSize() is invalid, so this form's client size is not checked.
    all.append(
        {"qinterationform",
         QSize(),
         layoutWidgets("clientWidget contentWidget userInfoWidget hUserInfoWidget "
                       "publicChatWidget baseWidget detailWidget detailInfoWidget "
                       "hDetailInfoWidget richEidtUiWidget statisticsEidtUiWidget toolWidget "
                       "songQueueWidget queueToolWidget") +
             named("QStackedWidget", "QStackedWidget",
                   words("publicChatStacedWidget statisticsStacedWidget")) +
             labels("splitLabel splitLabel2 statisticsLabel") +
             buttons("btnStatistics btnDetail btnQueue btnBack btnCount btnPlayed btnRemove "
                     "btnCopy btnExport") +
             named("QCheckBox", "QCheckBox", words("chkOnePerViewer chkRoundRobin")) +
             named("QListWidget", "QListWidget", words("songQueueList")) +
             named("QRichTextEdit", "QRichTextEdit", words("richEidtUi statisticsEidtUi")) +
             named("QInterationListWidget", "QInterationListWidget", words("interationListWidget")),
         {{"statisticsStacedWidget", words("baseWidget detailWidget")},
          {"publicChatStacedWidget", words("publicChatWidget richEidtUiWidget songQueueWidget")}}});
    // No clientWidget and no stacks: only the item widget and its three labels are checked.
    all.append(
        {"qinterationlistitem",
         QSize(),
         layoutWidgets("itemMainWidget") + named("QClickedLabel", "QUI::QClickedLabel",
                                                 words("filterKeyLabel iconLabel itemNumber")),
         {}});
    // The pages of settingStackedWidget are checked only for order; apart from
    // contentSettingWidget they are not in the widgets list.
    all.append(
        {"qsettingform",
         QSize(550, 470),
         layoutWidgets("clientWidget showContentWidget contentSettingWidget") +
             named("QHotKeyLineEdit", "QUI::QHotKeyLineEdit", words("inputText")) +
             named("QRadioButton", "QRadioButton",
                   words("colorTypeDefualt colorTypeWhite fontTypeDefualt fontTypeBig "
                         "fontTypeExtraBig")) +
             named("QSlider", "QSlider", words("h_controlor")) +
             named("QLineEdit", "QLineEdit",
                   words("chatMinimumWealth enterMinimumWealth iconMinimumWealth "
                         "giftMinimumValue")) +
             named("QCheckBox", "QCheckBox",
                   words("chkShowChatOnWealth chkShowChatTime chkShowEnterOnWealth "
                         "chkShowEnterFromLiveNotify chkShowEnterFromDecree chkShowEnterFromShout "
                         "chkShowEnterFromBigV chkShowEnterFromWonderful "
                         "chkShowEnterFromGameCategory chkShowIconOnWealth chkShowRole "
                         "chkShowFansBadge chkShowNoble chkShowGuard chkShowClientType "
                         "chkSeperateGiftMessage chkShowFreeGift chkShowGiftOnPrice chkSongKey "
                         "chkTopicKey chkSupportKey chkShowActivityMeter chkMarkNewViewer "
                         "chkMarkFirstVisit")) +
             named("QStackedWidget", "QStackedWidget", words("settingStackedWidget")) +
             buttons("btnBaseSetting btnContentSetting btnGiftSetting btnInterationSetting"),
         {{"settingStackedWidget", words("baseSettingWidget contentSettingWidget "
                                         "giftSettingWidget interationSettingWidget")}}});
    // Same fixed size as the login form.
    all.append(
        {"qmessageform",
         QSize(330, 162),
         layoutWidgets("clientWidget contentWidget") +
             named("QStackedWidget", "QStackedWidget", words("messageStacedWidget")) +
             named("QCheckBox", "QCheckBox", words("notNoticeCheck")) +
             buttons("cancelBtnCheck cancelBtnShow btnOk downloadNewVersionCheck "
                     "downloadNewVersionShow"),
         {{"messageStacedWidget", words("loginInputLayout showUpdateLayout noUpdateLayout")}}});
    // The two tip pages must come in this order.
    all.append(
        {"qnewusertipform",
         QSize(),
         layoutWidgets("clientWidget contentWidget") +
             named("QStackedWidget", "QStackedWidget", words("tipsStacedWidget")) +
             buttons("btnCancel closeScaleBtn nextPageBtn prePageBtn") +
             named("QRadioButton", "QRadioButton", words("notNoticeCheck notNoticeScaleCheck")),
         {{"tipsStacedWidget", words("moveLayout scaleLayout")}}});
    // The smallest fixed client size, 165x46, with no stacked widget.
    all.append(
        {"qtipform",
         QSize(165, 46),
         layoutWidgets("clientWidget contentWidget") + labels("errorIconLabel errorTipsLabel"),
         {}});
    return all;
}

// Searches every element with that tag anywhere in the document and matches the objectName
// attribute exactly; gives false if the tag is absent or no element of it carries that name.
bool fileHasElement(const QDomDocument& doc, const QString& element, const QString& name) {
    const QDomNodeList nodes = doc.elementsByTagName(element);
    for (int i = 0; i < nodes.size(); ++i) {
        if (nodes.at(i).toElement().attribute(QStringLiteral("objectName")) == name) return true;
    }
    return false;
}

// The element name of the first element with that object name, in document order.
QString elementOf(const QDomElement& from, const QString& name) {
    // Depth first: each child is checked, then its whole subtree, before the next sibling, which
    // gives document order. from itself is never compared, and an empty string means the name was
    // not found.
    for (QDomElement e = from.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.attribute(QStringLiteral("objectName")) == name) return e.tagName();
        const QString inner = elementOf(e, name);
        // An empty result from a subtree only means not found there; a matching element always has
        // a tag, so it cannot be mistaken for a miss.
        if (!inner.isEmpty()) return inner;
    }
    return QString();
}

}  // namespace

class TestLayoutFiles : public QObject {
    Q_OBJECT

private slots:
    // The row holds only an index into cases(), so the column type is plain int and the test
    // rebuilds the case from it.
    void everyLookedUpWidgetIsThere_data() {
        QTest::addColumn<int>("index");
        const QList<LayoutCase> all = cases();
        for (int i = 0; i < all.size(); ++i) QTest::newRow(all[i].file) << i;
    }

    void everyLookedUpWidgetIsThere() {
        QFETCH(int, index);
        // cases() builds the same list in the same order on every call, so the index chosen in the
        // data function names the same layout here.
        const LayoutCase layout = cases().at(index);
        const QString path =
            QStringLiteral(":/qform/layout/%1.xml").arg(QLatin1String(layout.file));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QDomDocument doc;
        // The file is also parsed on its own, so tags can be checked even for widgets the builder
        // does not make.
        QVERIFY(doc.setContent(&file));
        // Every layout must ship a stylesheet with the same base name.
        QVERIFY(QFile::exists(
            QStringLiteral(":/qform/stylesheet/%1.qss").arg(QLatin1String(layout.file))));

        // host is the parent of the built tree; findChild searches recursively, so widgets nested
        // at any depth are found.
        QWidget host;
        QWidget* top = QXmlUI::createFromFile(path, &host);
        QVERIFY(top);
        const auto& registry = QUI::WidgetFactoryRegistry::instance();
        for (const Expected& e : layout.widgets) {
            const QString name = QLatin1String(e.name);
            const QString element = QLatin1String(e.element);
            QVERIFY2(fileHasElement(doc, element, name), e.name);
            // With no factory for the tag the widget is not built, so the file check above is all
            // that can be verified for it.
            if (!registry.contains(element)) continue;
            auto* widget = host.findChild<QWidget*>(name);
            QVERIFY2(widget, e.name);
            // inherits also accepts subclasses, so the expected class is a lower bound.
            QVERIFY2(widget->inherits(e.className), e.name);
        }
        for (const auto& stack : layout.stacks) {
            auto* stacked = host.findChild<QStackedWidget*>(QLatin1String(stack.first));
            QVERIFY(stacked);
            QStringList pages;
            // The actual page objectNames, in index order.
            for (int i = 0; i < stacked->count(); ++i) pages << stacked->widget(i)->objectName();
            // a page whose class is missing from this link is not built
            QStringList expected;
            for (const QString& page : stack.second) {
                // Example: in qmainform, if QRichTextEdit has no factory, richEidtUi is never
                // built, so the expected pages shrink to just publicChatWidget.
                if (registry.contains(elementOf(doc.documentElement(), page))) expected << page;
            }
            // Comparing lists checks count and order, not just membership.
            QCOMPARE(pages, expected);
        }
        // Equal minimum and maximum sizes show the client widget is fixed at that size.
        if (layout.clientSize.isValid()) {
            auto* client = host.findChild<QLayoutWidget*>(QStringLiteral("clientWidget"));
            QVERIFY(client);
            QCOMPARE(client->minimumSize(), layout.clientSize);
            QCOMPARE(client->maximumSize(), layout.clientSize);
        }
    }
};

QTEST_MAIN(TestLayoutFiles)
#include "tst_layout_files.moc"
