#pragma once
// Runs build/bin/qxsim for a test: on free loopback ports, with a deployment file of its own
// (HTTP credentials and device token made up afresh for each test process) that the test and
// every child process it starts read through $QXASSISTANT_DEPLOY. Deploy() reads its file once
// per process: call it only after start(), and give later simulators in the same process the
// same secrets (the default) so that the first reading stays right.
//
//   SimProcess sim;
//   QVERIFY2(sim.start({"--rate", "50"}), qPrintable(sim.errorString()));
//   ... sim.baseUrl(), sim.chatPort(), sim.waitForLog(QRegularExpression("join accepted")) ...
//
// Lives on the test's thread; the destructor stops the simulator.

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class SimProcess {
public:
    SimProcess();
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Overrides one [deploy] value before start() (e.g. "device_token").
    void setDeployValue(const QString& key, const QString& value);

    // Starts qxsim with the extra flags and waits until both servers listen; then writes the
    // deployment file pointing at them and exports QXASSISTANT_DEPLOY. False on failure,
    // with errorString() telling why.
    bool start(const QStringList& extraArgs = {}, int timeoutMs = 15000);
    // Asks qxsim to stop (SIGTERM) and waits for it; kills it after 5 s.
    void stop();
    // After stop(): whether qxsim ended by itself with status 0 (under the sanitizers a leak or
    // an error found in qxsim makes this false); its standard error is in errorString().
    bool stoppedCleanly() const { return m_stoppedCleanly; }
    bool isRunning() const;

    int httpPort() const { return m_httpPort; }
    int chatPort() const { return m_chatPort; }
    QString baseUrl() const;     // "http://127.0.0.1:<httpPort>"
    QString deployPath() const;  // the deployment file
    QString deployValue(const QString& key) const;
    QString credentials() const { return deployValue(QStringLiteral("http_credentials")); }
    QByteArray deviceToken() const { return deployValue(QStringLiteral("device_token")).toUtf8(); }
    QString errorString() const { return m_error; }

    // Every line qxsim has printed so far (standard output).
    QStringList logLines();
    // Waits until a line matching `pattern` has been printed (also one printed earlier).
    bool waitForLog(const QRegularExpression& pattern, int timeoutMs = 10000);
    // Lines matching `pattern` printed so far.
    int countLog(const QRegularExpression& pattern);

private:
    void readOutput();
    bool writeDeployFile();

    QProcess m_process;
    QTemporaryDir m_dir;
    QMap<QString, QString> m_deploy;
    QStringList m_lines;
    QByteArray m_partial;
    int m_httpPort = 0;
    int m_chatPort = 0;
    QString m_error;
    bool m_stoppedCleanly = false;
    QByteArray m_previousDeployEnv;
    bool m_hadDeployEnv = false;
};
