/*
 * Drives one qxsim child process for a test and keeps its deployment file in step with it. The
 * constructor fills m_deploy with random per-process credentials and the built-in defaults.
 * start() writes that file, launches qxsim on ports it picks itself and reads standard output
 * until the ready line gives the ports; it then rewrites the file with every host pointed at the
 * simulator and exports its path. readOutput() is the only place standard output is split into
 * lines, and logLines, countLog and waitForLog each call it first, so every query sees the latest
 * output.
 */
#include "tests/support/sim_process.h"

#include "core/deploy_config.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QSaveFile>

namespace {

// Builds n letters from a to z; bounded(26) yields 0 to 25, which is one index into the 26 letters
// per draw.
QString randomLetters(int n) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz";
    QString out;
    for (int i = 0; i < n; ++i)
        out += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(26)]);
    return out;
}

QString simExecutable() {
    // QX_BIN_DIR, when set, names the folder holding qxsim; otherwise qxsim is looked for next to
    // the running test binary.
    const QString dir = qEnvironmentVariable("QX_BIN_DIR", QCoreApplication::applicationDirPath());
    return QDir(dir).filePath(QStringLiteral("qxsim"));
}

}  // namespace

SimProcess::SimProcess() {
    // Fresh secrets for every test process, so a test proves they come from the file. They stay
    // the same for every simulator the process starts: the process reads its deployment once.
    static const QString credentials = QStringLiteral("qxtest:") + randomLetters(16);
    static const QString deviceToken = QStringLiteral("qxtest_device_") + randomLetters(16);
    // Hosts are left out here: writeDeployFile adds them only once the HTTP port is known.
    const DeployConfig d = DefaultDeployConfig();
    m_deploy[QStringLiteral("http_credentials")] = credentials;
    m_deploy[QStringLiteral("device_token")] = deviceToken;
    m_deploy[QStringLiteral("handoff_base")] = QString::fromStdString(d.handoff_base);
    m_deploy[QStringLiteral("report_key")] = QString::fromStdString(d.report_key);
    m_deploy[QStringLiteral("legacy_key")] = QString::fromStdString(d.legacy_key);
    // Separate channels keep standard error apart, so failure messages can quote it while standard
    // output is parsed as log lines.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setProgram(simExecutable());
}

SimProcess::~SimProcess() {
    // The child is stopped before the variable is put back, restoring what start() saved when it
    // exported the file's path.
    stop();
    if (m_hadDeployEnv)
        qputenv("QXASSISTANT_DEPLOY", m_previousDeployEnv);
    else
        qunsetenv("QXASSISTANT_DEPLOY");
}

void SimProcess::setDeployValue(const QString& key, const QString& value) { m_deploy[key] = value; }

QString SimProcess::deployValue(const QString& key) const { return m_deploy.value(key); }

QString SimProcess::deployPath() const { return m_dir.filePath(QStringLiteral("deploy.ini")); }

QString SimProcess::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:") + QString::number(m_httpPort);
}

bool SimProcess::writeDeployFile() {
    if (m_httpPort > 0) {
        for (const char* key :
             {"version_list_host", "client_config_host", "user_page_host", "server_lookup_host",
              "user_log_host", "stats_host", "legacy_query_host"})
            m_deploy[QLatin1String(key)] = baseUrl();
        m_deploy[QStringLiteral("download_page")] = baseUrl() + QStringLiteral("/download");
    }
    // QSaveFile writes to a temporary file and replaces deployPath only on commit, so a reader
    // never sees half a file.
    QSaveFile file(deployPath());
    if (!file.open(QIODevice::WriteOnly)) return false;
    QByteArray text = "[deploy]\n";
    // QMap iterates in key order, so the [deploy] lines come out sorted by key.
    for (auto it = m_deploy.cbegin(); it != m_deploy.cend(); ++it)
        text += it.key().toUtf8() + '=' + it.value().toUtf8() + '\n';
    file.write(text);
    return file.commit();
}

bool SimProcess::start(const QStringList& extraArgs, int timeoutMs) {
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    if (!QFileInfo(m_process.program()).isExecutable()) {
        m_error = QStringLiteral("qxsim not found at ") + m_process.program();
        return false;
    }
    // qxsim reads the credentials and the device token once at start; the hosts follow once
    // its ports are known.
    if (!writeDeployFile()) {
        m_error = QStringLiteral("cannot write ") + deployPath();
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QXASSISTANT_DEPLOY"), deployPath());
    m_process.setProcessEnvironment(env);
    // Port 0 asks qxsim to pick free ports; it reports the ones it got in its ready line.
    m_process.setArguments(QStringList{QStringLiteral("--http-port"), QStringLiteral("0"),
                                       QStringLiteral("--chat-port"), QStringLiteral("0")} +
                           extraArgs);
    // Output from an earlier run is dropped, so an old ready line or log line cannot satisfy this
    // run.
    m_lines.clear();
    m_partial.clear();
    m_stoppedCleanly = false;
    m_process.start();
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("qxsim did not start: ") + m_process.errorString();
        return false;
    }
    static const QRegularExpression ready(QStringLiteral("qxsim ready http=(\\d+) chat=(\\d+)"));
    QDeadlineTimer deadline(timeoutMs);
    // Each pass scans every line read so far, since the ready line may arrive together with
    // earlier output.
    while (!deadline.hasExpired()) {
        readOutput();
        for (const QString& line : std::as_const(m_lines)) {
            const auto m = ready.match(line);
            if (!m.hasMatch()) continue;
            m_httpPort = m.captured(1).toInt();
            m_chatPort = m.captured(2).toInt();
            if (!writeDeployFile()) {
                m_error = QStringLiteral("cannot write ") + deployPath();
                return false;
            }
            // Saved only on success, for the destructor to put back.
            m_hadDeployEnv = qEnvironmentVariableIsSet("QXASSISTANT_DEPLOY");
            m_previousDeployEnv = qgetenv("QXASSISTANT_DEPLOY");
            qputenv("QXASSISTANT_DEPLOY", deployPath().toLocal8Bit());
            return true;
        }
        // A child that has exited can never print the line, so the wait ends early instead of
        // running out the deadline.
        if (m_process.state() == QProcess::NotRunning) break;
        m_process.waitForReadyRead(50);
    }
    m_error = QStringLiteral("qxsim did not report ready: ") +
              QString::fromUtf8(m_process.readAllStandardError());
    stop();
    return false;
}

void SimProcess::stop() {
    if (m_process.state() == QProcess::NotRunning) return;
    // SIGTERM comes first so qxsim can exit by itself and finish its exit-time checks; a kill
    // after 15 s gives a crash exit, which counts as unclean.
    m_process.terminate();
    // The sanitizers' exit-time checks take a moment.
    if (!m_process.waitForFinished(15000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
    // Lines printed while shutting down are collected before the exit status is judged.
    readOutput();
    m_stoppedCleanly = m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    if (!m_stoppedCleanly)
        m_error = QStringLiteral("qxsim ended badly: ") +
                  QString::fromUtf8(m_process.readAllStandardError());
}

bool SimProcess::isRunning() const { return m_process.state() == QProcess::Running; }

void SimProcess::readOutput() {
    // Bytes after the last newline stay in m_partial until the rest arrives: reading ab, a
    // newline, then cd yields the line ab and keeps cd.
    m_partial += m_process.readAllStandardOutput();
    int newline;
    while ((newline = m_partial.indexOf('\n')) >= 0) {
        m_lines << QString::fromUtf8(m_partial.left(newline));
        m_partial.remove(0, newline + 1);
    }
}

QStringList SimProcess::logLines() {
    readOutput();
    return m_lines;
}

int SimProcess::countLog(const QRegularExpression& pattern) {
    readOutput();
    int n = 0;
    for (const QString& line : std::as_const(m_lines)) n += pattern.match(line).hasMatch() ? 1 : 0;
    return n;
}

bool SimProcess::waitForLog(const QRegularExpression& pattern, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // The do-while checks at least once even with a zero timeout; after the child exits, one more
    // count reads any output left in the pipe.
    do {
        if (countLog(pattern) > 0) return true;
        if (m_process.state() == QProcess::NotRunning) return countLog(pattern) > 0;
        m_process.waitForReadyRead(20);
    } while (!deadline.hasExpired());
    return countLog(pattern) > 0;
}
