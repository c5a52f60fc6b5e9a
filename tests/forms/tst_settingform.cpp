// The settings window: every control stores its key; the settings object then announces each
// setting whose stored text changed.

#include "core/assistant_logic.h"
#include "core/setting_keys.h"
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

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Records what the settings object announced, what the settings file held for it at that moment
// (which shows the value was stored before it was announced) and, when given, a reading then.
struct ChangeProbe {
    // The lambda captures this, so copying is deleted, since a copy would keep a connection that
    // points at the original; the destructor disconnects before the vectors go away.
    explicit ChangeProbe(std::function<int()> read = nullptr) : read(std::move(read)) {
        connection =
            QObject::connect(&Settings::instance(), &Settings::changed, [this](Setting id) {
                ids.push_back(id);
                // Reading the file inside the slot shows whether the value was stored before
                // Settings announced it.
                storedAtAnnounce.push_back(ReadSetting(settingName(id)));
                // The member is named explicitly because the constructor parameter with the same
                // name has been moved from.
                if (this->read) readings.push_back(this->read());
            });
    }
    ~ChangeProbe() { QObject::disconnect(connection); }
    ChangeProbe(const ChangeProbe&) = delete;
    ChangeProbe& operator=(const ChangeProbe&) = delete;
    int count(Setting id) const { return int(std::count(ids.begin(), ids.end(), id)); }
    std::function<int()> read;
    QMetaObject::Connection connection;
    std::vector<Setting> ids;
    std::vector<QString> storedAtAnnounce;
    std::vector<int> readings;
};

// The table row of a key name.
Setting settingOf(const char* key) {
    // A linear scan of the key table; Setting::Count means no row has that name, which the callers
    // treat as "not found".
    for (const SettingKey& row : settingKeys())
        if (qstrcmp(row.name, key) == 0) return row.id;
    return Setting::Count;
}

// Keeps each reported event as its four strings in call order, so the close test can check the
// event id, the value and the extra field.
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

// Pointing APPDATA at the temporary directory puts the settings file there; the reporter's
// ownership moves to AssistantLogic, and the raw pointer is kept only to read its events.
void TestSettingForm::initTestCase() {
    QVERIFY(m_appData.isValid());
    qputenv("APPDATA", m_appData.path().toUtf8());
    auto reporter = std::make_unique<FakeReporter>();
    m_reporter = reporter.get();
    AssistantLogic::Instance()->SetUsageReporter(std::move(reporter));
}

void TestSettingForm::init() {
    // Removing the file before every test makes each one start from the defaults, and clearing the
    // events keeps reports from earlier tests out.
    QFile::remove(m_appData.path() + QStringLiteral("/qxassistant/usr_config.ini"));
    m_reporter->events.clear();
}

void TestSettingForm::checkBoxesStoreThenAnnounce() {
    struct Case {
        const char* box;
        const char* key;
        // The filter boxes store the inverse of their tick: ticked is "0", unticked is "1".
        bool countingKind;  // stored "0" when ticked
    };
    const Case cases[] = {
        {"chkShowChatOnWealth", "show_chat_on_wealth", false},
        {"chkShowChatTime", "show_chat_time", false},
        {"chkShowEnterOnWealth", "show_enter_on_wealth", false},
        {"chkShowEnterFromLiveNotify", "show_enter_from_live_notify", false},
        {"chkShowEnterFromDecree", "show_enter_from_decree", false},
        {"chkShowEnterFromShout", "show_enter_from_shout", false},
        {"chkShowEnterFromBigV", "show_enter_from_bigV", false},
        {"chkShowEnterFromWonderful", "show_enter_from_wonderful", false},
        {"chkShowEnterFromGameCategory", "show_enter_from_game_category", false},
        {"chkShowIconOnWealth", "show_icon_on_wealth", false},
        {"chkShowRole", "show_role", false},
        {"chkShowFansBadge", "show_fans_badge", false},
        {"chkShowNoble", "show_noble", false},
        {"chkShowGuard", "show_guard", false},
        {"chkShowClientType", "show_client_type", false},
        {"chkSeperateGiftMessage", "split_gift_message", false},
        {"chkShowFreeGift", "show_free_gift", false},
        {"chkShowGiftOnPrice", "show_gift_on_price", false},
        {"chkShowActivityMeter", "show_activity_meter", false},
        {"chkMarkNewViewer", "mark_new_viewer", false},
        {"chkMarkFirstVisit", "mark_first_visit", false},
        {"chkSongKey", "filter_song", true},
        {"chkTopicKey", "filter_topic", true},
        {"chkSupportKey", "filter_support", true},
    };

    QSettingForm form;
    for (const Case& c : cases) {
        const QString name = QLatin1String(c.box);
        const QString key = QLatin1String(c.key);
        const Setting id = settingOf(c.key);
        QVERIFY2(id != Setting::Count, c.key);
        auto* box = form.findChild<QCheckBox*>(name);
        QVERIFY2(box, c.box);
        // The reading is taken at announcement time, so it shows what a listener would see then.
        ChangeProbe probe([id] { return int(readSettingFlag(id)); });

        const bool initial = box->isChecked();
        // Toggling and then restoring leaves each box as it began and produces exactly two
        // announcements.
        for (bool state : {!initial, initial}) {
            box->setChecked(state);
            // For example, chkSongKey ticked (state true, countingKind true) is stored as "0",
            // while chkShowRole ticked is stored as "1".
            const QString stored =
                (state != c.countingKind) ? QStringLiteral("1") : QStringLiteral("0");
            // The box's own announcement comes first (the price box then unticks the free-gift
            // box, which announces its own).
            const auto own = std::find(probe.ids.rbegin(), probe.ids.rend(), id);
            QVERIFY2(own != probe.ids.rend(), c.box);
            // Converts the reverse iterator to an index: with ids [A, B] and own at A, rend() -
            // own is 1, so at is 0.
            const std::size_t at = probe.ids.rend() - own - 1;
            // The flag read back follows the tick even for the filter boxes, whose stored text is
            // inverted.
            QCOMPARE(probe.readings[at], int(state));
            QCOMPARE(ReadSetting(key), stored);
            QCOMPARE(probe.storedAtAnnounce[at], stored);
        }
        QCOMPARE(probe.count(id), 2);  // once per change
    }
}

void TestSettingForm::radioButtonsStoreAndAnnounceChoice_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("fontSignal");
    QTest::addColumn<int>("announced");

    // The announced value is what the listener reads: the skin's stored integer, or for the font
    // rows the pixel size 13, 15 or 17 for choices 0, 1 and 2.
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
    // The probe is made after the form, so any announcements from the form filling itself are not
    // counted.
    ChangeProbe probe([fontSignal] {
        return fontSignal ? readFontPixelSize() : readSettingInt(Setting::BkColor);
    });

    auto* radio = form.findChild<QRadioButton*>(button);
    QVERIFY(radio);
    QVERIFY(!radio->isChecked());
    radio->setChecked(true);
    QCOMPARE(ReadSetting(key), stored);
    // Only the newly checked button's setting is announced, once.
    QCOMPARE(probe.ids, std::vector<Setting>{fontSignal ? Setting::FontSize : Setting::BkColor});
    QCOMPARE(probe.readings, std::vector<int>{announced});
    QCOMPARE(probe.storedAtAnnounce.back(), stored);
}

void TestSettingForm::sliderEnds() {
    QSettingForm form;
    auto* slider = form.findChild<QSlider*>(QStringLiteral("h_controlor"));
    QVERIFY(slider);
    // 200 is the default when bk_trans is absent from the file.
    QCOMPARE(slider->value(), 200);  // nothing stored yet
    ChangeProbe probe([] { return readOpacity(kOverlayOpacity); });

    slider->setValue(slider->minimum());
    // The slider's minimum reads as opacity 10, and the same text is stored.
    QCOMPARE(probe.readings.back(), 10);
    QCOMPARE(ReadSetting(QStringLiteral("bk_trans")), QStringLiteral("10"));
    slider->setValue(slider->maximum());
    QCOMPARE(probe.readings.back(), 200);
    QCOMPARE(probe.storedAtAnnounce.back(), QStringLiteral("200"));
    // Exactly one announcement per slider move.
    QCOMPARE(probe.ids, (std::vector<Setting>{Setting::BkTrans, Setting::BkTrans}));
}

void TestSettingForm::wealthFieldsValidateAndFloor() {
    QSettingForm form;
    auto* enter = form.findChild<QLineEdit*>(QStringLiteral("enterMinimumWealth"));
    auto* icon = form.findChild<QLineEdit*>(QStringLiteral("iconMinimumWealth"));
    auto* chat = form.findChild<QLineEdit*>(QStringLiteral("chatMinimumWealth"));
    auto* price = form.findChild<QLineEdit*>(QStringLiteral("giftMinimumValue"));
    QVERIFY(enter && icon && chat && price);
    // The defaults are 10 for entries and 1 for chat.
    QCOMPARE(enter->text(), QStringLiteral("10"));
    QCOMPARE(chat->text(), QStringLiteral("1"));

    // 5 is raised to 10 on leaving; the 0 of 50 is refused (top 45).
    enter->clear();
    QTest::keyClicks(enter, QStringLiteral("5"));
    QTest::keyClick(enter, Qt::Key_Return);
    // Return leaves the field, and the value below the floor is both shown and stored as 10.
    QCOMPARE(enter->text(), QStringLiteral("10"));
    QCOMPARE(ReadSetting(QStringLiteral("enter_wealth")), QStringLiteral("10"));
    enter->clear();
    QTest::keyClicks(enter, QStringLiteral("50"));
    QCOMPARE(enter->text(), QStringLiteral("5"));

    icon->clear();
    QTest::keyClicks(icon, QStringLiteral("45"));
    QTest::keyClick(icon, Qt::Key_Return);
    // 45 is within range and is kept as typed.
    QCOMPARE(icon->text(), QStringLiteral("45"));

    // The chat field has no floor of 10; a leading zero is refused everywhere.
    chat->clear();
    QTest::keyClicks(chat, QStringLiteral("03"));
    QTest::keyClick(chat, Qt::Key_Return);
    // The leading zero is dropped, which leaves 3, and the chat field has no floor to raise it.
    QCOMPARE(chat->text(), QStringLiteral("3"));
    price->clear();
    QTest::keyClicks(price, QStringLiteral("-1200"));
    // The minus sign is refused too, so only the digits remain.
    QCOMPARE(price->text(), QStringLiteral("1200"));
}

void TestSettingForm::typedTextIsStoredAsTyped() {
    QSettingForm form;
    auto* chat = form.findChild<QLineEdit*>(QStringLiteral("chatMinimumWealth"));
    QVERIFY(chat);
    ChangeProbe probe([] { return readSettingInt(Setting::ChatWealth); });
    chat->clear();
    QTest::keyClicks(chat, QStringLiteral("30"));
    // Every accepted edit reaches the overlay, the intermediate 3 too; a cleared field reads as
    // the default, as the file does.
    QCOMPARE(probe.ids, std::vector<Setting>(3, Setting::ChatWealth));
    // Three announcements for clearing, typing 3 and typing 30; the first reads as the default 1
    // while the stored text is empty.
    QCOMPARE(probe.readings, (std::vector<int>{1, 3, 30}));
    QCOMPARE(probe.storedAtAnnounce,
             (std::vector<QString>{QString(), QStringLiteral("3"), QStringLiteral("30")}));
}

void TestSettingForm::freeGiftAndPriceFilterExcludeEachOther() {
    QSettingForm form;
    auto* freeGift = form.findChild<QCheckBox*>(QStringLiteral("chkShowFreeGift"));
    auto* price = form.findChild<QCheckBox*>(QStringLiteral("chkShowGiftOnPrice"));
    QVERIFY(freeGift && price);
    QVERIFY(freeGift->isChecked());  // defaults: free gifts shown, price filter off and greyed
    QVERIFY(!price->isEnabled());

    freeGift->setChecked(false);
    // Unticking free gifts enables the price box; ticking the price box then unticks the free-gift
    // box and greys it out.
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
    // The values are chosen so that some already match what the controls will show and some are
    // normalized: "05" becomes "5", "20abc" becomes "20", and the empty filter_topic becomes "0",
    // while "007" stays as stored.
    const std::pair<const char*, const char*> stored[] = {
        {"bk_color", "1"},         {"font_size", "2"},          {"chat_wealth", "05"},
        {"enter_wealth", "20abc"}, {"gift_price", "007"},       {"show_role", "0"},
        {"show_chat_time", "1"},   {"filter_song", "1"},        {"filter_topic", ""},
        {"bk_trans", "150"},       {"fixed_key_modifier", "6"}, {"fixed_key_vkey", "65"},
    };
    for (const auto& [key, value] : stored) WriteSetting(QLatin1String(key), QLatin1String(value));

    // This probe is made before the form, so the form's fill at construction is recorded.
    ChangeProbe probe;

    QSettingForm form;
    // Both helpers give false or an empty string for a missing control, so a wrong name fails the
    // check instead of crashing.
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
    // The filter boxes are inverted, so a stored "1" shows unticked and an empty value shows
    // ticked.
    QVERIFY(!checked("chkSongKey"));
    QVERIFY(checked("chkTopicKey"));
    QCOMPARE(form.findChild<QSlider*>(QStringLiteral("h_controlor"))->value(), 150);
    // The stored modifier and key pair 6 and 65 are shown as this text.
    QCOMPARE(text("inputText"), QStringLiteral("Ctrl+Alt+A"));

    // Filling stores what the controls show; only a stored text that changed is announced: the
    // empty topic value becomes "0" and the numbers lose their leading zero and trailing text,
    // while the skin, the song box and the hot key, stored as shown, stay silent.
    QCOMPARE(probe.count(Setting::FilterTopic), 1);
    QCOMPARE(ReadSetting(QStringLiteral("filter_topic")), QStringLiteral("0"));
    QCOMPARE(probe.count(Setting::ChatWealth), 1);
    QCOMPARE(ReadSetting(QStringLiteral("chat_wealth")), QStringLiteral("5"));
    QCOMPARE(probe.count(Setting::EnterWealth), 1);
    for (Setting silent : {Setting::BkColor, Setting::FontSize, Setting::FilterSong,
                           Setting::BkTrans, Setting::FixedKeyModifier, Setting::FixedKeyVkey,
                           Setting::ShowRole, Setting::ShowChatTime, Setting::GiftPrice})
        QVERIFY2(probe.count(silent) == 0, settingKey(silent).name);
    // No setting is announced twice during the fill.
    for (Setting id : probe.ids) QCOMPARE(probe.count(id), 1);
}

void TestSettingForm::hotKeyFieldAnnouncesAtOnce() {
    QSettingForm form;
    auto* field = form.findChild<QUI::QHotKeyLineEdit*>(QStringLiteral("inputText"));
    QVERIFY(field);
    // Both halves are stored before either is announced, so no one sees a half-changed key.
    ChangeProbe probe([] {
        return readSettingInt(Setting::FixedKeyModifier) * 1000 +
               readSettingInt(Setting::FixedKeyVkey);
    });
    QTest::keyClick(field, Qt::Key_F2, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(field->text(), QStringLiteral("Ctrl+Shift+F2"));
    QCOMPARE(probe.ids, (std::vector<Setting>{Setting::FixedKeyModifier, Setting::FixedKeyVkey}));
    QCOMPARE(probe.readings, (std::vector<int>{3113, 3113}));
    QCOMPARE(ReadSetting(QStringLiteral("fixed_key_modifier")), QStringLiteral("3"));
    QCOMPARE(ReadSetting(QStringLiteral("fixed_key_vkey")), QStringLiteral("113"));
}

// Offscreen there is no X11: beside the field the window says global keys are unavailable and
// names the command, whether or not the overlay's hot key exists; the command below the field
// is read-only, and its copy button puts it on the clipboard.
void TestSettingForm::hotKeyNoteWithoutX11() {
    // Runs once without and once with a GlobalHotKey, to show the note does not depend on it.
    for (const bool withHotKey : {false, true}) {
        std::unique_ptr<GlobalHotKey> hotKey;
        if (withHotKey) {
            hotKey = std::make_unique<GlobalHotKey>();
            // Offscreen, setting the key fails and the state reports NoX11.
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
        // The clipboard is cleared first, so the text compared below can only come from the copy
        // button.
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
    // The pages are visited out of order; after each click, only the clicked button is checked.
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
    // A QScrollArea holds its widget inside a viewport, so the scroll area is the content's
    // grandparent.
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

    // Font and colour are coded 1 for default or black and 2 otherwise; the hot key text "无" is
    // reported as "-2".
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
    // These are written before the form is built, so the form fills from them and the report
    // reflects them.
    WriteSetting(QStringLiteral("font_size"), QStringLiteral("2"));
    WriteSetting(QStringLiteral("bk_trans"), QStringLiteral("90"));
    QSettingForm form;
    form.show();
    // The pin is on only for the click and is reset afterwards, so later tests are not affected;
    // the report reads it as if_fix 1.
    AssistantLogic::Instance()->SetOverlayPinned(true);
    auto* close = form.findChild<QPushButton*>(QStringLiteral("pushButtonClose"));
    QVERIFY(close);
    QTest::mouseClick(close, Qt::LeftButton);
    AssistantLogic::Instance()->SetOverlayPinned(false);

    QVERIFY(!form.isVisible());
    // Closing reports exactly one event.
    QCOMPARE(m_reporter->events.size(), std::size_t(1));
    const std::vector<std::string>& event = m_reporter->events.front();
    QCOMPARE(event[0], std::string("clk_game_23_2"));
    // font_size "2" is not the default, so it is reported as 2; no skin is stored, so it is black
    // (1); bk_trans gives 90; no hot key is stored, so it is "-2".
    QCOMPARE(event[1], std::string("{\"if_fix\": 1, \"hotkey\": \"-2\", \"font_size\":2, "
                                   "\"color\":1, \"transparency\": 90}"));
    // The extra field is empty; the third string is not checked.
    QCOMPARE(event[3], std::string());
}

QTEST_MAIN(TestSettingForm)
#include "tst_settingform.moc"
