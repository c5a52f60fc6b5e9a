// The settings window: every control stores its key and then announces it through the controller.

#include "core/assistant_logic.h"
#include "core/settings_store.h"
#include "core/usage_reporter_interface.h"
#include "forms/global_hotkey.h"
#include "forms/qsettingform.h"
#include "xmlui/hotkey_line_edit.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <utility>
#include <vector>

namespace {

using BoolSignal = xsignals::signal<void(bool)> AssistantLogic::*;
using IntSignal = xsignals::signal<void(int)> AssistantLogic::*;

// Records what a controller signal announced and what the settings file held at that moment,
// which shows that the value was stored before it was announced.
template <class T>
struct Probe : sigslot::has_slots {
    explicit Probe(QString key = QString()) : key(std::move(key)) {}
    ~Probe() override { disconnect_all(); }
    void on(T value) {
        values.push_back(value);
        storedAtAnnounce.push_back(key.isEmpty() ? QString() : ReadSetting(key));
    }
    QString key;
    std::vector<T> values;
    std::vector<QString> storedAtAnnounce;
};

struct HotKeyProbe : sigslot::has_slots {
    ~HotKeyProbe() override { disconnect_all(); }
    void on(std::uint16_t m, std::uint16_t k) { pairs.emplace_back(m, k); }
    std::vector<std::pair<int, int>> pairs;
};

struct FakeReporter : IUsageReporter {
    void ReportEvent(const std::string& eventId, const std::string& value, const std::string& rAid,
                     const std::string& extra) override {
        events.push_back({eventId, value, rAid, extra});
    }
    std::vector<std::vector<std::string>> events;
};

}  // namespace

class TestSettingForm : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void checkBoxesStoreThenAnnounce();
    void radioButtonsStoreAndAnnounceChoice_data();
    void radioButtonsStoreAndAnnounceChoice();
    void sliderEnds();
    void wealthFieldsValidateAndFloor();
    void typedTextIsStoredAsTyped();
    void freeGiftAndPriceFilterExcludeEachOther();
    void fillsFromFileAndAnnouncesDifferences();
    void hotKeyFieldAnnouncesAtOnce();
    void hotKeyNoteWithoutX11();
    void pagesAndScrollArea();
    void summaryText_data();
    void summaryText();
    void closeReportsAndHides();

private:
    QTemporaryDir m_appData;
    FakeReporter* m_reporter = nullptr;
};

void TestSettingForm::initTestCase() {
    QVERIFY(m_appData.isValid());
    qputenv("APPDATA", m_appData.path().toUtf8());
    auto reporter = std::make_unique<FakeReporter>();
    m_reporter = reporter.get();
    AssistantLogic::Instance()->SetUsageReporter(std::move(reporter));
}

void TestSettingForm::init() {
    QFile::remove(m_appData.path() + QStringLiteral("/qxassistant/usr_config.ini"));
    m_reporter->events.clear();
}

void TestSettingForm::checkBoxesStoreThenAnnounce() {
    struct Case {
        const char* box;
        const char* key;
        BoolSignal signal;
        bool countingKind;  // stored "0" when ticked
    };
    const Case cases[] = {
        {"chkShowChatOnWealth", "show_chat_on_wealth", &AssistantLogic::sigShowChatOnWealthChecked,
         false},
        {"chkShowChatTime", "show_chat_time", &AssistantLogic::sigShowChatTimeChecked, false},
        {"chkShowEnterOnWealth", "show_enter_on_wealth",
         &AssistantLogic::sigShowEnterOnWealthChecked, false},
        {"chkShowEnterFromLiveNotify", "show_enter_from_live_notify",
         &AssistantLogic::sigShowEnterFromLiveNotifyChecked, false},
        {"chkShowEnterFromDecree", "show_enter_from_decree",
         &AssistantLogic::sigShowEnterFromDecreeChecked, false},
        {"chkShowEnterFromShout", "show_enter_from_shout",
         &AssistantLogic::sigShowEnterFromShoutChecked, false},
        {"chkShowEnterFromBigV", "show_enter_from_bigV",
         &AssistantLogic::sigShowEnterFromBigVChecked, false},
        {"chkShowEnterFromWonderful", "show_enter_from_wonderful",
         &AssistantLogic::sigShowEnterFromWonderfulChecked, false},
        {"chkShowEnterFromGameCategory", "show_enter_from_game_category",
         &AssistantLogic::sigShowEnterFromGameCategoryChecked, false},
        {"chkShowIconOnWealth", "show_icon_on_wealth", &AssistantLogic::sigShowIconOnWealthChecked,
         false},
        {"chkShowRole", "show_role", &AssistantLogic::sigShowRoleChecked, false},
        {"chkShowFansBadge", "show_fans_badge", &AssistantLogic::sigShowFansBadgeChecked, false},
        {"chkShowNoble", "show_noble", &AssistantLogic::sigShowNobleChecked, false},
        {"chkShowGuard", "show_guard", &AssistantLogic::sigShowGuardChecked, false},
        {"chkShowClientType", "show_client_type", &AssistantLogic::sigShowClientTypeChecked, false},
        {"chkSeperateGiftMessage", "split_gift_message",
         &AssistantLogic::sigSplitGiftMessageChecked, false},
        {"chkShowFreeGift", "show_free_gift", &AssistantLogic::sigShowFreeGiftChecked, false},
        {"chkShowGiftOnPrice", "show_gift_on_price", &AssistantLogic::sigShowGiftOnPriceChecked,
         false},
        {"chkShowActivityMeter", "show_activity_meter",
         &AssistantLogic::sigShowActivityMeterChecked, false},
        {"chkMarkNewViewer", "mark_new_viewer", &AssistantLogic::sigMarkNewViewerChecked, false},
        {"chkMarkFirstVisit", "mark_first_visit", &AssistantLogic::sigMarkFirstVisitChecked, false},
        {"chkSongKey", "filter_song", &AssistantLogic::sigSongChecked, true},
        {"chkTopicKey", "filter_topic", &AssistantLogic::sigTopicChecked, true},
        {"chkSupportKey", "filter_support", &AssistantLogic::sigSupportChecked, true},
    };

    QSettingForm form;
    AssistantLogic* logic = AssistantLogic::Instance();
    for (const Case& c : cases) {
        const QString name = QLatin1String(c.box);
        const QString key = QLatin1String(c.key);
        auto* box = form.findChild<QCheckBox*>(name);
        QVERIFY2(box, c.box);
        Probe<bool> probe(key);
        (logic->*c.signal).connect(&probe, &Probe<bool>::on);

        const bool initial = box->isChecked();
        for (bool state : {!initial, initial}) {
            box->setChecked(state);
            const QString stored =
                (state != c.countingKind) ? QStringLiteral("1") : QStringLiteral("0");
            QVERIFY2(!probe.values.empty(), c.box);
            QCOMPARE(probe.values.back(), state);
            QCOMPARE(ReadSetting(key), stored);
            QCOMPARE(probe.storedAtAnnounce.back(), stored);
        }
        (logic->*c.signal).disconnect(&probe);
    }
}

void TestSettingForm::radioButtonsStoreAndAnnounceChoice_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("fontSignal");
    QTest::addColumn<int>("announced");

    QTest::newRow("white skin") << "colorTypeWhite"
                                << "bk_color"
                                << "1" << false << 1;
    QTest::newRow("black skin") << "colorTypeDefualt"
                                << "bk_color"
                                << "0" << false << 0;
    QTest::newRow("big font") << "fontTypeBig"
                              << "font_size"
                              << "1" << true << 15;
    QTest::newRow("extra big font") << "fontTypeExtraBig"
                                    << "font_size"
                                    << "2" << true << 17;
    QTest::newRow("default font") << "fontTypeDefualt"
                                  << "font_size"
                                  << "0" << true << 13;
}

void TestSettingForm::radioButtonsStoreAndAnnounceChoice() {
    QFETCH(QString, button);
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(bool, fontSignal);
    QFETCH(int, announced);

    // Start from the other choice so the button really changes.
    WriteSetting(QStringLiteral("bk_color"),
                 QLatin1String(stored == QLatin1String("1") ? "0" : "1"));
    WriteSetting(QStringLiteral("font_size"),
                 QLatin1String(stored == QLatin1String("1") ? "2" : "1"));
    QSettingForm form;
    IntSignal signal =
        fontSignal ? &AssistantLogic::sigFontSizeChange : &AssistantLogic::sigBkColorChange;
    Probe<int> probe(key);
    (AssistantLogic::Instance()->*signal).connect(&probe, &Probe<int>::on);

    auto* radio = form.findChild<QRadioButton*>(button);
    QVERIFY(radio);
    QVERIFY(!radio->isChecked());
    radio->setChecked(true);
    QCOMPARE(ReadSetting(key), stored);
    // Only the newly checked button speaks; the one it unchecks stays silent.
    QCOMPARE(probe.values, std::vector<int>{announced});
    QCOMPARE(probe.storedAtAnnounce.back(), stored);
    (AssistantLogic::Instance()->*signal).disconnect(&probe);
}

void TestSettingForm::sliderEnds() {
    QSettingForm form;
    auto* slider = form.findChild<QSlider*>(QStringLiteral("h_controlor"));
    QVERIFY(slider);
    QCOMPARE(slider->value(), 200);  // nothing stored yet
    Probe<int> probe(QStringLiteral("bk_trans"));
    AssistantLogic::Instance()->sigOpacityChange.connect(&probe, &Probe<int>::on);

    slider->setValue(slider->minimum());
    QCOMPARE(probe.values.back(), 10);
    QCOMPARE(ReadSetting(QStringLiteral("bk_trans")), QStringLiteral("10"));
    slider->setValue(slider->maximum());
    QCOMPARE(probe.values.back(), 200);
    QCOMPARE(probe.storedAtAnnounce.back(), QStringLiteral("200"));
    AssistantLogic::Instance()->sigOpacityChange.disconnect(&probe);
}

void TestSettingForm::wealthFieldsValidateAndFloor() {
    QSettingForm form;
    auto* enter = form.findChild<QLineEdit*>(QStringLiteral("enterMinimumWealth"));
    auto* icon = form.findChild<QLineEdit*>(QStringLiteral("iconMinimumWealth"));
    auto* chat = form.findChild<QLineEdit*>(QStringLiteral("chatMinimumWealth"));
    auto* price = form.findChild<QLineEdit*>(QStringLiteral("giftMinimumValue"));
    QVERIFY(enter && icon && chat && price);
    QCOMPARE(enter->text(), QStringLiteral("10"));
    QCOMPARE(chat->text(), QStringLiteral("1"));

    // 5 is raised to 10 on leaving; the 0 of 50 is refused (top 45).
    enter->clear();
    QTest::keyClicks(enter, QStringLiteral("5"));
    QTest::keyClick(enter, Qt::Key_Return);
    QCOMPARE(enter->text(), QStringLiteral("10"));
    QCOMPARE(ReadSetting(QStringLiteral("enter_wealth")), QStringLiteral("10"));
    enter->clear();
    QTest::keyClicks(enter, QStringLiteral("50"));
    QCOMPARE(enter->text(), QStringLiteral("5"));

    icon->clear();
    QTest::keyClicks(icon, QStringLiteral("45"));
    QTest::keyClick(icon, Qt::Key_Return);
    QCOMPARE(icon->text(), QStringLiteral("45"));

    // The chat field has no floor of 10; a leading zero is refused everywhere.
    chat->clear();
    QTest::keyClicks(chat, QStringLiteral("03"));
    QTest::keyClick(chat, Qt::Key_Return);
    QCOMPARE(chat->text(), QStringLiteral("3"));
    price->clear();
    QTest::keyClicks(price, QStringLiteral("-1200"));
    QCOMPARE(price->text(), QStringLiteral("1200"));
}

void TestSettingForm::typedTextIsStoredAsTyped() {
    QSettingForm form;
    auto* chat = form.findChild<QLineEdit*>(QStringLiteral("chatMinimumWealth"));
    QVERIFY(chat);
    Probe<int> probe(QStringLiteral("chat_wealth"));
    AssistantLogic::Instance()->sigChatWealthChange.connect(&probe, &Probe<int>::on);
    chat->clear();
    QTest::keyClicks(chat, QStringLiteral("30"));
    // Every accepted edit reaches the overlay, the intermediate 3 too; clearing announces 0.
    QCOMPARE(probe.values, (std::vector<int>{0, 3, 30}));
    QCOMPARE(probe.storedAtAnnounce,
             (std::vector<QString>{QString(), QStringLiteral("3"), QStringLiteral("30")}));
    AssistantLogic::Instance()->sigChatWealthChange.disconnect(&probe);
}

void TestSettingForm::freeGiftAndPriceFilterExcludeEachOther() {
    QSettingForm form;
    auto* freeGift = form.findChild<QCheckBox*>(QStringLiteral("chkShowFreeGift"));
    auto* price = form.findChild<QCheckBox*>(QStringLiteral("chkShowGiftOnPrice"));
    QVERIFY(freeGift && price);
    QVERIFY(freeGift->isChecked());  // defaults: free gifts shown, price filter off and greyed
    QVERIFY(!price->isEnabled());

    freeGift->setChecked(false);
    QVERIFY(price->isEnabled());
    price->setChecked(true);
    QVERIFY(!freeGift->isChecked());
    QVERIFY(!freeGift->isEnabled());
    QCOMPARE(ReadSetting(QStringLiteral("show_gift_on_price")), QStringLiteral("1"));

    // Ticking the price filter while free gifts are shown unticks them and stores that.
    price->setChecked(false);
    QVERIFY(freeGift->isEnabled());
    freeGift->setChecked(true);
    QVERIFY(!price->isEnabled());
    price->setChecked(true);
    QVERIFY(!freeGift->isChecked());
    QCOMPARE(ReadSetting(QStringLiteral("show_free_gift")), QStringLiteral("0"));
}

void TestSettingForm::fillsFromFileAndAnnouncesDifferences() {
    const std::pair<const char*, const char*> stored[] = {
        {"bk_color", "1"},         {"font_size", "2"},          {"chat_wealth", "05"},
        {"enter_wealth", "20abc"}, {"gift_price", "007"},       {"show_role", "0"},
        {"show_chat_time", "1"},   {"filter_song", "1"},        {"filter_topic", ""},
        {"bk_trans", "150"},       {"fixed_key_modifier", "6"}, {"fixed_key_vkey", "65"},
    };
    for (const auto& [key, value] : stored) WriteSetting(QLatin1String(key), QLatin1String(value));

    Probe<int> skin;
    Probe<bool> song;
    Probe<bool> topic(QStringLiteral("filter_topic"));
    HotKeyProbe hotKey;
    AssistantLogic* logic = AssistantLogic::Instance();
    logic->sigBkColorChange.connect(&skin, &Probe<int>::on);
    logic->sigSongChecked.connect(&song, &Probe<bool>::on);
    logic->sigTopicChecked.connect(&topic, &Probe<bool>::on);
    logic->sigHotKey.connect(&hotKey, &HotKeyProbe::on);

    QSettingForm form;
    auto checked = [&form](const char* name) {
        auto* button = form.findChild<QAbstractButton*>(QLatin1String(name));
        return button && button->isChecked();
    };
    auto text = [&form](const char* name) {
        auto* field = form.findChild<QLineEdit*>(QLatin1String(name));
        return field ? field->text() : QString();
    };
    QVERIFY(checked("colorTypeWhite"));
    QVERIFY(checked("fontTypeExtraBig"));
    QCOMPARE(text("chatMinimumWealth"), QStringLiteral("5"));
    QCOMPARE(text("enterMinimumWealth"), QStringLiteral("20"));
    QCOMPARE(text("giftMinimumValue"), QStringLiteral("007"));  // shown as stored
    QVERIFY(!checked("chkShowRole"));
    QVERIFY(checked("chkShowChatTime"));
    QVERIFY(!checked("chkSongKey"));
    QVERIFY(checked("chkTopicKey"));
    QCOMPARE(form.findChild<QSlider*>(QStringLiteral("h_controlor"))->value(), 150);
    QCOMPARE(text("inputText"), QStringLiteral("Ctrl+Alt+A"));

    // Controls whose filled state differs from the layout's ran their handlers; the others,
    // like the song box that is off in both, stayed silent.
    QCOMPARE(skin.values, std::vector<int>{1});
    QCOMPARE(topic.values, std::vector<bool>{true});
    QCOMPARE(topic.storedAtAnnounce.back(), QStringLiteral("0"));
    QVERIFY(song.values.empty());
    QVERIFY(!hotKey.pairs.empty());
    QCOMPARE(hotKey.pairs.back(), std::make_pair(6, 65));
    logic->sigBkColorChange.disconnect(&skin);
    logic->sigSongChecked.disconnect(&song);
    logic->sigTopicChecked.disconnect(&topic);
    logic->sigHotKey.disconnect(&hotKey);
}

void TestSettingForm::hotKeyFieldAnnouncesAtOnce() {
    QSettingForm form;
    auto* field = form.findChild<QUI::QHotKeyLineEdit*>(QStringLiteral("inputText"));
    QVERIFY(field);
    HotKeyProbe probe;
    AssistantLogic::Instance()->sigHotKey.connect(&probe, &HotKeyProbe::on);
    QTest::keyClick(field, Qt::Key_F2, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(field->text(), QStringLiteral("Ctrl+Shift+F2"));
    QVERIFY(!probe.pairs.empty());
    QCOMPARE(probe.pairs.back(), std::make_pair(3, 113));
    QCOMPARE(ReadSetting(QStringLiteral("fixed_key_modifier")), QStringLiteral("3"));
    QCOMPARE(ReadSetting(QStringLiteral("fixed_key_vkey")), QStringLiteral("113"));
    AssistantLogic::Instance()->sigHotKey.disconnect(&probe);
}

// Offscreen there is no X11: beside the field the window says global keys are unavailable and
// names the command, whether or not the overlay's hot key exists; the command below the field
// is read-only, and its copy button puts it on the clipboard.
void TestSettingForm::hotKeyNoteWithoutX11() {
    for (const bool withHotKey : {false, true}) {
        std::unique_ptr<GlobalHotKey> hotKey;
        if (withHotKey) {
            hotKey = std::make_unique<GlobalHotKey>();
            QVERIFY(!hotKey->setHotKey(2, 81));
            QCOMPARE(hotKey->state(), GlobalHotKey::State::NoX11);
        }
        QSettingForm form;
        form.show();
        auto* note = form.findChild<QLabel*>(QStringLiteral("hotKeyStateLabel"));
        QVERIFY(note);
        QVERIFY(note->text().contains(QStringLiteral("qxassistant --toggle-pin")));
        QVERIFY(note->text().contains(QString::fromUtf8("不支持全局快捷键")));
        auto* command = form.findChild<QLineEdit*>(QStringLiteral("hotKeyCommandText"));
        QVERIFY(command);
        QCOMPARE(command->text(), QStringLiteral("qxassistant --toggle-pin"));
        QVERIFY(command->isReadOnly());
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("hotKeyCommandCopy")),
                          Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("qxassistant --toggle-pin"));
    }
}

void TestSettingForm::pagesAndScrollArea() {
    QSettingForm form;
    QCOMPARE(form.size(), QSize(560, 512));
    auto* stack = form.findChild<QStackedWidget*>(QStringLiteral("settingStackedWidget"));
    QVERIFY(stack);
    QCOMPARE(stack->currentIndex(), 0);
    const char* buttons[] = {"btnBaseSetting", "btnContentSetting", "btnGiftSetting",
                             "btnInterationSetting"};
    for (int page : {2, 3, 1, 0}) {
        auto* button = form.findChild<QPushButton*>(QLatin1String(buttons[page]));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(stack->currentIndex(), page);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(form.findChild<QPushButton*>(QLatin1String(buttons[i]))->isChecked(),
                     i == page);
    }
    // The display page, taller than the window, scrolls inside page 1.
    auto* content = form.findChild<QWidget*>(QStringLiteral("showContentWidget"));
    auto* page = form.findChild<QWidget*>(QStringLiteral("contentSettingWidget"));
    QVERIFY(content && page);
    auto* scroll = qobject_cast<QScrollArea*>(content->parentWidget()->parentWidget());
    QVERIFY(scroll);
    QCOMPARE(scroll->parentWidget(), page);
}

void TestSettingForm::summaryText_data() {
    QTest::addColumn<bool>("pinned");
    QTest::addColumn<QString>("hotKey");
    QTest::addColumn<bool>("defaultFont");
    QTest::addColumn<bool>("blackSkin");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no hot key") << false << QStringLiteral("无") << true << true
                                << "{\"if_fix\": 0, \"hotkey\": \"-2\", \"font_size\":1, "
                                   "\"color\":1, \"transparency\": 120}";
    QTest::newRow("pinned, big, white")
        << true << QStringLiteral("Ctrl+Alt+A") << false << false
        << "{\"if_fix\": 1, \"hotkey\": \"Ctrl+Alt+A\", \"font_size\":2, \"color\":2, "
           "\"transparency\": 120}";
    // A backslash key must not break the JSON object.
    QTest::newRow("backslash key") << false << QStringLiteral("Shift+\\") << true << true
                                   << "{\"if_fix\": 0, \"hotkey\": \"Shift+\\\\\", "
                                      "\"font_size\":1, \"color\":1, \"transparency\": 120}";
}

void TestSettingForm::summaryText() {
    QFETCH(bool, pinned);
    QFETCH(QString, hotKey);
    QFETCH(bool, defaultFont);
    QFETCH(bool, blackSkin);
    QFETCH(QString, expected);
    QCOMPARE(SettingsSummaryText(pinned, hotKey, defaultFont, blackSkin, 120), expected);
}

void TestSettingForm::closeReportsAndHides() {
    WriteSetting(QStringLiteral("font_size"), QStringLiteral("2"));
    WriteSetting(QStringLiteral("bk_trans"), QStringLiteral("90"));
    QSettingForm form;
    form.show();
    AssistantLogic::Instance()->SetOverlayPinned(true);
    auto* close = form.findChild<QPushButton*>(QStringLiteral("pushButtonClose"));
    QVERIFY(close);
    QTest::mouseClick(close, Qt::LeftButton);
    AssistantLogic::Instance()->SetOverlayPinned(false);

    QVERIFY(!form.isVisible());
    QCOMPARE(m_reporter->events.size(), std::size_t(1));
    const std::vector<std::string>& event = m_reporter->events.front();
    QCOMPARE(event[0], std::string("clk_game_23_2"));
    QCOMPARE(event[1], std::string("{\"if_fix\": 1, \"hotkey\": \"-2\", \"font_size\":2, "
                                   "\"color\":1, \"transparency\": 90}"));
    QCOMPARE(event[3], std::string());
}

QTEST_MAIN(TestSettingForm)
#include "tst_settingform.moc"
