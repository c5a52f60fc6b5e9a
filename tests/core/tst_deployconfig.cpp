// The deployment file: values override the defaults key by key, in section [deploy] only.

#include "core/deploy_config.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Each slot checks what the loader returns: the built-in defaults alone, and a file whose [deploy]
// values replace single defaults.
class TestDeployConfig : public QObject {
    Q_OBJECT
private slots:
    // The URL readers add a path to their host: userLogUrl adds "/query", statsCoreUrl adds
    // "/query?subtype=core" and legacyUrl adds "/".
    void defaultsPointAtTheLocalSimulator() {
        const DeployConfig c = DefaultDeployConfig();
        QCOMPARE(c.version_list_host, std::string("http://127.0.0.1:18080"));
        QCOMPARE(c.userLogUrl(), std::string("http://127.0.0.1:18080/query"));
        QCOMPARE(c.statsCoreUrl(), std::string("http://127.0.0.1:18080/query?subtype=core"));
        QCOMPARE(c.legacyUrl(), std::string("http://127.0.0.1:18080/"));
        QCOMPARE(c.download_page, std::string("http://127.0.0.1:18080/download"));
        // Only the lengths of the key fields are checked, never their text.
        QCOMPARE(c.device_token.size(), std::size_t(30));
        QCOMPARE(c.handoff_base.size(), std::size_t(33));
        QCOMPARE(c.report_key.size(), std::size_t(10));
        QCOMPARE(c.legacy_key.size(), std::size_t(10));
    }

    void fileOverridesKeyByKey() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("deploy.ini"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The text has a byte-order mark, CRLF endings, a comment, a key in another section and a
        // line with no '='. The section name "[Deploy]" still matches, and blanks around the key
        // and value are trimmed.
        f.write(
            "\xEF\xBB\xBF; comment\r\n[other]\r\ndevice_token=wrong\r\n[Deploy]\r\n"
            "user_page_host = http://users.example:9000/ \r\nhttp_credentials=a:b=c\r\n"
            "junk line\r\nstats_host=https://stats.example\r\n");
        f.close();
        bool ok = false;
        const DeployConfig c = LoadDeployConfig(path.toStdString(), &ok);
        QVERIFY(ok);
        // The trailing slash of the stored host is dropped.
        QCOMPARE(c.user_page_host, std::string("http://users.example:9000"));
        // Only the first '=' splits the key from the value.
        QCOMPARE(c.http_credentials, std::string("a:b=c"));
        QCOMPARE(c.statsCoreUrl(), std::string("https://stats.example/query?subtype=core"));
        // device_token was set only in [other], so it keeps its default.
        QCOMPARE(c.device_token, DefaultDeployConfig().device_token);
        QCOMPARE(c.source, path.toStdString());

        // A missing file clears ok and returns the defaults.
        const DeployConfig missing =
            LoadDeployConfig(dir.filePath(QStringLiteral("none")).toStdString(), &ok);
        QVERIFY(!ok);
        QCOMPARE(missing.version_list_host, DefaultDeployConfig().version_list_host);
    }
};

QTEST_GUILESS_MAIN(TestDeployConfig)
#include "tst_deployconfig.moc"
