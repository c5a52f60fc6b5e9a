// The settings store against real files in a temporary APPDATA: how stored text reads back, that a
// write never damages the rest of the file, and the readers' defaults from the key table.

#include "core/paths.h"
#include "core/setting_keys.h"
#include "core/settings_store.h"
#include "core/text_utils.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <utility>
#include <vector>

// Every test works on real files under a temporary folder that initTestCase sets as APPDATA. init
// deletes the settings file before each test and each data row, so each one starts with no file.
// Settings::instance is one object shared by all of them.
class TestSettings : public QObject {
    Q_OBJECT

    QTemporaryDir m_appData;

    QString settingsFile() const { return SettingsFilePath(); }
    void putFile(const QByteArray& bytes) {
        // The data folder may not exist yet, so it is made before the file is opened. Truncate
        // drops whatever an earlier row wrote.
        QDir().mkpath(DataFolder());
        QFile f(settingsFile());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray fileBytes() const {
        QFile f(settingsFile());
        // A missing or unreadable file reads as an empty array, so comparisons treat "no file" and
        // "empty file" alike.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase() {
        QVERIFY(m_appData.isValid());
        // APPDATA must be set before any path is looked up. The check confirms that the store's
        // path follows it, as <APPDATA>/qxassistant/usr_config.ini.
        qputenv("APPDATA", m_appData.path().toLocal8Bit());
        QCOMPARE(SettingsFilePath(),
                 m_appData.path() + QStringLiteral("/qxassistant/usr_config.ini"));
    }
    void init() { QFile::remove(settingsFile()); }

    void readsStoredText_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("expected");  // null: the caller's default applies
        // 300 characters, longer than the 259 that a read returns.
        const QByteArray longValue(300, 'x');
        QTest::newRow("plain") << QByteArray("[assistant_setting]\nchat_wealth=5\n")
                               << QStringLiteral("5");
        // A key above every section header belongs to no section and is not found.
        QTest::newRow("no section") << QByteArray("chat_wealth=5\n") << QString();
        QTest::newRow("bom and crlf")
            << QByteArray("\xEF\xBB\xBF[assistant_setting]\r\nchat_wealth=5\r\n")
            << QStringLiteral("5");
        // Lines with no '=' or with an empty key are skipped, and blanks around the value are
        // trimmed, so " 7 " reads as "7".
        QTest::newRow("garbage lines")
            << QByteArray("garbage\n[assistant_setting]\n???\n=\nchat_wealth = 7 \n")
            << QStringLiteral("7");
        QTest::newRow("first duplicate wins")
            << QByteArray("[assistant_setting]\nchat_wealth=3\nchat_wealth=4\n")
            << QStringLiteral("3");
        QTest::newRow("other section ignored")
            << QByteArray("[other]\nchat_wealth=9\n[assistant_setting]\nchat_wealth=3\n")
            << QStringLiteral("3");
        // Section and key names match in any case.
        QTest::newRow("case of names")
            << QByteArray("[Assistant_Setting]\nCHAT_WEALTH=6\n") << QStringLiteral("6");
        QTest::newRow("empty value")
            << QByteArray("[assistant_setting]\nchat_wealth=\n") << QString();
        // A longer value is cut to its first 259 characters when read.
        QTest::newRow("cut at 259")
            << QByteArray("[assistant_setting]\nchat_wealth=" + longValue + "\n")
            << QString(259, QLatin1Char('x'));
        // The stored bytes are decoded as UTF-8.
        QTest::newRow("utf-8 value")
            << QByteArray("[assistant_setting]\nchat_wealth=\xE4\xB8\xAD\xE6\x96\x87\n")
            << QStringLiteral("中文");
    }
    void readsStoredText() {
        QFETCH(QByteArray, file);
        QFETCH(QString, expected);
        putFile(file);
        const QString value = ReadSetting(QStringLiteral("chat_wealth"));
        // ReadSetting gives an empty string for a missing or empty value. Comparing emptiness
        // first lets a null expected value match it.
        QCOMPARE(value.isEmpty(), expected.isEmpty());
        if (!expected.isEmpty()) QCOMPARE(value, expected);
        // An empty or missing value means the table's default.
        QCOMPARE(readSettingText(Setting::ChatWealth),
                 expected.isEmpty() ? QStringLiteral("1") : expected);
    }

    void writeKeepsEverythingElse() {
        const QByteArray longValue(300, 'y');
        // The file mixes a byte-order mark, a comment, a garbage line, bk_color in another
        // section, a duplicate bk_color, an over-long value, a blank line and a later section.
        const QByteArray before =
            "\xEF\xBB\xBF; a comment\r\ngarbage line\r\n[other]\r\nbk_color=9\r\n"
            "[assistant_setting]\r\nbk_color=0\r\nbk_color=1\r\nnote=" +
            longValue + "\r\n\r\n[third]\r\nx=1\r\n";
        putFile(before);
        // Only the first bk_color of [assistant_setting] changes (0 to 1). The duplicate and the
        // copy in [other] stay as they were.
        QVERIFY(WriteSetting(QStringLiteral("bk_color"), QStringLiteral("1")));
        // A new key goes after the section's last key line, before the blank line ahead of
        // [third], and uses the file's CRLF endings.
        QVERIFY(WriteSetting(QStringLiteral("font_size"), QStringLiteral("2")));
        const QByteArray after = fileBytes();
        const QByteArray expected =
            "\xEF\xBB\xBF; a comment\r\ngarbage line\r\n[other]\r\nbk_color=9\r\n"
            "[assistant_setting]\r\nbk_color=1\r\nbk_color=1\r\nnote=" +
            longValue + "\r\nfont_size=2\r\n\r\n[third]\r\nx=1\r\n";
        // Byte for byte: the 300-character value stays whole on disk even though reads cut it.
        QCOMPARE(after, expected);
        QCOMPARE(ReadSetting(QStringLiteral("note")), QString(259, QLatin1Char('y')));
        QCOMPARE(readSettingInt(Setting::FontSize), 2);
    }

    void writeCreatesFileAndSection() {
        QVERIFY(!QFile::exists(settingsFile()));
        QVERIFY(WriteSetting(QStringLiteral("bk_trans"), QStringLiteral("150")));
        // A new file gets LF endings and no byte-order mark: the header, then the key.
        QCOMPARE(fileBytes(), QByteArray("[assistant_setting]\nbk_trans=150\n"));
        putFile("[other]\na=1");
        QVERIFY(WriteSetting(QStringLiteral("bk_trans"), QStringLiteral("90")));
        // A missing section is added at the end after one blank line, once the unterminated "a=1"
        // has been given its line break.
        QCOMPARE(fileBytes(), QByteArray("[other]\na=1\n\n[assistant_setting]\nbk_trans=90\n"));
    }

    // Odd bytes at the start stay as they were, and a second identical write changes nothing.
    void strayBytesSurviveWrites_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("once");
        // The carriage returns are kept, and the new section follows them.
        QTest::newRow("stray carriage returns")
            << QByteArray("\r\r") << QByteArray("\r\r\n[assistant_setting]\nbk_trans=150\n");
        // Only the first mark is the file's; the others are text and must not vanish one by one.
        QTest::newRow("repeated byte-order marks")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF")
            << QByteArray(
                   "\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF\n\n[assistant_setting]\nbk_trans=150\n");
    }
    void strayBytesSurviveWrites() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, once);
        putFile(file);
        QVERIFY(WriteSetting(QStringLiteral("bk_trans"), QStringLiteral("150")));
        QCOMPARE(fileBytes(), once);
        // The second write finds the value already stored and must leave the bytes exactly as the
        // first write left them.
        QVERIFY(WriteSetting(QStringLiteral("bk_trans"), QStringLiteral("150")));
        QCOMPARE(fileBytes(), once);
    }

    // A line break in a key or value must not let a caller plant other keys or sections.
    void lineBreaksCannotInjectKeys() {
        // Each line break in the value becomes a space: "5\r\n" gives "5" and two spaces, and "\n"
        // gives one. The text therefore stays on the chat_wealth line and plants no bk_color.
        QVERIFY(WriteSetting(QStringLiteral("chat_wealth"),
                             QStringLiteral("5\r\n[assistant_setting]\nbk_color=1")));
        QCOMPARE(ReadSetting(QStringLiteral("bk_color")), QString());
        QCOMPARE(ReadSetting(QStringLiteral("chat_wealth")),
                 QStringLiteral("5  [assistant_setting] bk_color=1"));
        // A key with a line break or '=', one starting with '[' or ';', or an empty key is
        // refused. Each such write returns false.
        for (const QString& key : {QStringLiteral("a\nbk_color"), QStringLiteral("a=b"),
                                   QStringLiteral("[x]"), QString(), QStringLiteral(";c")}) {
            QVERIFY2(!WriteSetting(key, QStringLiteral("1")), qPrintable(key));
        }
        // Two line breaks, for the header and the single chat_wealth line: none of the refused
        // writes touched the file.
        QCOMPARE(fileBytes().count('\n'), 2);
    }

    // With no file at all, every reader returns the key table's default.
    void freshProfileDefaults() {
        struct Case {
            Setting id;
            bool flag;
        };
        const Case flags[] = {
            {Setting::ShowChatOnWealth, false},
            {Setting::ShowChatTime, false},
            {Setting::ShowEnterOnWealth, true},
            {Setting::ShowEnterFromLiveNotify, true},
            {Setting::ShowEnterFromDecree, true},
            {Setting::ShowEnterFromShout, true},
            {Setting::ShowEnterFromBigV, true},
            {Setting::ShowEnterFromWonderful, true},
            {Setting::ShowEnterFromGameCategory, true},
            {Setting::ShowIconOnWealth, true},
            {Setting::ShowRole, true},
            {Setting::ShowFansBadge, true},
            {Setting::ShowNoble, true},
            {Setting::ShowGuard, true},
            {Setting::ShowClientType, false},
            {Setting::ShowFreeGift, true},
            {Setting::ShowGiftOnPrice, false},
            {Setting::SplitGiftMessage, false},
            {Setting::FilterSong, true},
            {Setting::FilterTopic, true},
            {Setting::FilterSupport, true},
            {Setting::NotShowNewTip, false},
        };
        // The key's table name labels the failure.
        for (const Case& c : flags)
            QVERIFY2(readSettingFlag(c.id) == c.flag, settingKey(c.id).name);
        QCOMPARE(readFontPixelSize(), 13);
        // The two windows have different default opacities.
        QCOMPARE(readOpacity(kOverlayOpacity), 200);
        QCOMPARE(readOpacity(kInteractionOpacity), 120);
        QCOMPARE(readSettingInt(Setting::ChatWealth), 1);
        QCOMPARE(readSettingInt(Setting::EnterWealth), 10);
        QCOMPARE(readSettingInt(Setting::IconWealth), 10);
        QCOMPARE(readSettingInt(Setting::GiftPrice), 0);
        QCOMPARE(readSettingInt(Setting::BkColor), 0);
        // Modifier and key both default to 0, which HotKeyText shows as its text for no hot key.
        QCOMPARE(HotKeyText(readSettingInt(Setting::FixedKeyModifier),
                            readSettingInt(Setting::FixedKeyVkey)),
                 QStringLiteral("无"));
    }

    // Each row stores one value and then reads it through the typed reader. Only bk_trans uses the
    // interaction column; for the other keys it repeats the overlay value.
    void storedReadings_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("overlay");      // what the overlay reads
        QTest::addColumn<int>("interaction");  // what the interaction window reads
        // A stored opacity of 0, a non-number or a negative value falls back to each window's own
        // default (200 or 120), while 150 applies to both.
        QTest::newRow("bk_trans 0") << "bk_trans"
                                    << "0" << 200 << 120;
        QTest::newRow("bk_trans abc") << "bk_trans"
                                      << "abc" << 200 << 120;
        QTest::newRow("bk_trans 150") << "bk_trans"
                                      << "150" << 150 << 150;
        QTest::newRow("bk_trans -3") << "bk_trans"
                                     << "-3" << 200 << 120;
        // Pixels are 13 plus 2 per level: 1 gives 15 and 2 gives 17. Level 7 is capped at 17, and
        // -1 or "x" give the default 13.
        QTest::newRow("font_size 7") << "font_size"
                                     << "7" << 17 << 17;
        QTest::newRow("font_size -1") << "font_size"
                                      << "-1" << 13 << 13;
        QTest::newRow("font_size 1") << "font_size"
                                     << "1" << 15 << 15;
        QTest::newRow("font_size 2") << "font_size"
                                     << "2" << 17 << 17;
        QTest::newRow("font_size x") << "font_size"
                                     << "x" << 13 << 13;
        // A present but non-numeric value is 0, not the default; flags are on only at exactly 1.
        QTest::newRow("enter_wealth abc") << "enter_wealth"
                                          << "abc" << 0 << 0;
        // The number is read by LenientInt, so "12ab" gives 12.
        QTest::newRow("enter_wealth 12ab") << "enter_wealth"
                                           << "12ab" << 12 << 12;
        QTest::newRow("show_role 2") << "show_role"
                                     << "2" << 0 << 0;
        // LenientInt reads "1x" as 1, so the flag is on.
        QTest::newRow("show_role 1x") << "show_role"
                                      << "1x" << 1 << 1;
        // For filter_song the reading is the reverse of the stored number: 1 reads off and 0 reads
        // on.
        QTest::newRow("filter_song 1") << "filter_song"
                                       << "1" << 0 << 0;
        QTest::newRow("filter_song 0") << "filter_song"
                                       << "0" << 1 << 1;
    }
    void storedReadings() {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(int, overlay);
        QFETCH(int, interaction);
        QVERIFY(WriteSetting(key, stored));
        if (key == QLatin1String("bk_trans")) {
            QCOMPARE(readOpacity(kOverlayOpacity), overlay);
            QCOMPARE(readOpacity(kInteractionOpacity), interaction);
        } else if (key == QLatin1String("font_size")) {
            QCOMPARE(readFontPixelSize(), overlay);
        } else if (key == QLatin1String("enter_wealth")) {
            QCOMPARE(readSettingInt(Setting::EnterWealth), overlay);
        } else if (key == QLatin1String("show_role")) {
            QCOMPARE(int(readSettingFlag(Setting::ShowRole)), overlay);
        } else {
            // The rows left for this branch are the filter_song ones.
            QCOMPARE(int(readSettingFlag(Setting::FilterSong)), overlay);
        }
    }

    // A version string works as a key of its own. It reads as suppressed only with value 1, and
    // each version is separate from the others.
    void versionKeys() {
        QVERIFY(!isVersionSuppressed(QStringLiteral("1.3.0")));
        QVERIFY(WriteSetting(QStringLiteral("1.3.0"), QStringLiteral("1")));
        QVERIFY(isVersionSuppressed(QStringLiteral("1.3.0")));
        QVERIFY(!isVersionSuppressed(QStringLiteral("1.3.1")));
        QVERIFY(WriteSetting(QStringLiteral("1.3.1"), QStringLiteral("0")));
        QVERIFY(!isVersionSuppressed(QStringLiteral("1.3.1")));
        QVERIFY(isVersionSuppressed(QStringLiteral("1.3.0")));
    }

    // LenientInt skips leading blanks, takes an optional sign and the digits that follow, and
    // stops at the first non-digit. No digits give 0, and too large a number is clamped to the int
    // range.
    void lenientInt_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("digits") << "42" << 42;
        QTest::newRow("trailing text") << "12abc" << 12;
        QTest::newRow("negative") << "-5" << -5;
        QTest::newRow("plus") << "+3" << 3;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("letters") << "abc" << 0;
        QTest::newRow("leading blank") << " 7" << 7;
        QTest::newRow("huge") << "99999999999" << 2147483647;
        // The minimum is written as -2147483647 - 1 because the literal 2147483648 does not fit in
        // an int.
        QTest::newRow("huge negative") << "-99999999999" << -2147483647 - 1;
    }
    void lenientInt() {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(LenientInt(text), value);
    }

    // The settings object names each table setting a write changed, once, after the value is
    // readable; a write that changes no table setting's text raises nothing.
    void changeSignalNamesEachChangedSetting() {
        using Writes = std::vector<std::pair<QString, QString>>;
        // All of a row's writes go in one setValues call, and announced is the expected order of
        // changed signals.
        struct Case {
            const char* name;
            QByteArray file;
            std::vector<std::pair<const char*, const char*>> writes;  // one write for all
            std::vector<Setting> announced;
        };
        const QByteArray some = "[assistant_setting]\nchat_wealth=5\nshow_role=1\n";
        // Values are compared after trimming, so " 5 " matches the stored "5". An empty value for
        // a missing key changes nothing, since both read as empty. Key case is ignored, and a key
        // missing from the table or refused raises nothing.
        const Case cases[] = {
            {"new value", some, {{"chat_wealth", "6"}}, {Setting::ChatWealth}},
            {"same value again", some, {{"chat_wealth", "5"}}, {}},
            {"same value, other blanks", some, {{"chat_wealth", " 5 "}}, {}},
            {"added key", some, {{"show_noble", "0"}}, {Setting::ShowNoble}},
            {"empty for missing", some, {{"show_noble", ""}}, {}},
            {"key in other case", some, {{"SHOW_ROLE", "0"}}, {Setting::ShowRole}},
            {"not a table key", some, {{"1.3.0", "1"}}, {}},
            {"both hot-key parts",
             some,
             {{"fixed_key_modifier", "3"}, {"fixed_key_vkey", "113"}},
             {Setting::FixedKeyModifier, Setting::FixedKeyVkey}},
            {"one of two changed",
             some,
             {{"chat_wealth", "5"}, {"show_role", "0"}},
             {Setting::ShowRole}},
            {"refused key", some, {{"a=b", "1"}}, {}},
        };
        for (const Case& c : cases) {
            putFile(c.file);
            Settings& settings = Settings::instance();
            // Reading first makes the store hold the file's values, so the write is compared
            // against them.
            settings.value(QStringLiteral("chat_wealth"));  // loaded before the write
            // Events queued by earlier rows are handled now, before this row's connection exists.
            QCoreApplication::processEvents();              // nothing pending from earlier rows
            std::vector<Setting> seen;
            std::vector<QString> readAtSignal;
            // The slot reads the value back, to prove it is already visible when the signal
            // arrives.
            auto connection = QObject::connect(&settings, &Settings::changed, [&](Setting id) {
                seen.push_back(id);
                readAtSignal.push_back(settings.value(settingName(id)));
            });
            Writes writes;
            for (const auto& [key, value] : c.writes)
                writes.emplace_back(QString::fromUtf8(key), QString::fromUtf8(value));
            // No events are processed before the disconnect, so every expected signal must be
            // emitted during setValues itself.
            settings.setValues(writes);
            QObject::disconnect(connection);
            QVERIFY2(seen == c.announced, c.name);
            for (std::size_t i = 0; i < seen.size(); ++i) {
                // The write behind each announced setting is found by a case-insensitive name
                // match. Its trimmed value must equal what the slot read.
                const QString written =
                    std::find_if(writes.begin(), writes.end(), [&](const auto& w) {
                        return w.first.compare(settingName(seen[i]), Qt::CaseInsensitive) == 0;
                    })->second;
                QVERIFY2(readAtSignal[i] == written.trimmed(), c.name);
            }
        }
    }

    // Another process (or a hand edit) rewriting the file: the next read already finds the new
    // values, and the change is announced once from the event loop, setting by setting.
    void anotherWriterIsFollowed() {
        putFile("[assistant_setting]\nbk_color=0\nshow_role=1\n");
        Settings& settings = Settings::instance();
        // This first read loads the file, and processEvents then delivers whatever that read
        // announced, before the spy starts counting.
        QCOMPARE(settings.number(Setting::BkColor), 0);
        QVERIFY(settings.filters().showRole);
        QCoreApplication::processEvents();  // what that read found is announced by now
        QSignalSpy spy(&settings, &Settings::changed);

        // The way the program writes: a new file moved over the old one.
        QVERIFY(WriteIniValue(settingsFile(), QStringLiteral("assistant_setting"),
                              QStringLiteral("bk_color"), QStringLiteral("1")));
        // QTRY_COMPARE keeps handling events until the count reaches 1 or the wait times out.
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<Setting>(), Setting::BkColor);
        QCOMPARE(settings.number(Setting::BkColor), 1);

        // In place, as an editor may: read at once, before any event is handled.
        putFile("[assistant_setting]\nbk_color=1\nshow_role=0\nfont_size=2\n");
        QVERIFY(!settings.filters().showRole);
        QCOMPARE(readFontPixelSize(), 17);
        // Two more signals: font_size was added and show_role changed, while bk_color was
        // unchanged.
        QTRY_COMPARE(spy.count(), 3);
        QTest::qWait(50);  // the file's watch fires too: it must not announce twice
        QCOMPARE(spy.count(), 3);
        const QList<Setting> ids = {spy.at(1).at(0).value<Setting>(),
                                    spy.at(2).at(0).value<Setting>()};
        // FontSize comes first even though show_role comes first in the file.
        QCOMPARE(ids, (QList<Setting>{Setting::FontSize, Setting::ShowRole}));

        // Same length, same inode, at once: still seen.
        putFile("[assistant_setting]\nbk_color=1\nshow_role=0\nfont_size=1\n");
        // Changing 2 to 1 keeps the file's length, yet both the read and the signal must follow
        // it.
        QCOMPARE(readFontPixelSize(), 15);
        QTRY_COMPARE(spy.count(), 4);
    }

    void cachedImagePathMakesDataFolder() {
        QDir(DataFolder()).removeRecursively();
        // The path joins DataFolder, the number and ".png" with no separator added. The call also
        // recreates the folder removed above.
        const QString path = CachedImagePath(10001);
        QCOMPARE(path, DataFolder() + QStringLiteral("10001.png"));
        QVERIFY(QFileInfo(DataFolder()).isDir());
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
