/*
 * Reads the arguments, which come without the program name, and settles how the start goes. It
 * either prints help or the version, rejects a bad command line, tells the caller to start the
 * program, or sends one control word to the running program and turns the reply into an exit
 * status. kCommands feeds both the parser's options and UsageText, so an entry added there is both
 * accepted and listed. The checks run in a fixed order, and the first case that holds decides the
 * outcome.
 */
#include "app/command_line.h"

#include "control/control_client.h"
#include "control/control_paths.h"
#include "control/control_protocol.h"

#include <QCommandLineParser>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

struct CommandOption {
    const char* name;
    const char* help;
};
const CommandOption kCommands[] = {
    {"toggle-pin", "Pin the running program's overlay click-through, or unpin it."},
    {"pin", "Pin the overlay click-through."},
    {"unpin", "Unpin the overlay (always works, also without a tray or hot key)."},
    {"toggle-show", "Hide the overlay, or show it again."},
    {"show", "Show the overlay and bring it to the front."},
    {"quit", "End the running program."},
    {"status", "Print the running program's state as one JSON object."},
};

// The text is converted to the locale's encoding and flushed at once, so it is out before the
// caller returns its exit status.
void Print(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

}  // namespace

QString UsageText() {
    QString text = QStringLiteral(
        "Usage: qxassistant [OPTION]\n"
        "Without an option the program starts; when it already runs, its window comes to the "
        "front.\n\nOptions for the running program:\n");
    // A width of -14 left-aligns the name in 14 columns: "pin" gets 11 trailing spaces and
    // "toggle-show" gets 3. A name of 14 or more characters gets no gap before its help.
    for (const CommandOption& c : kCommands)
        text += QStringLiteral("  --%1%2\n")
                    .arg(QLatin1String(c.name), -14)
                    .arg(QString::fromUtf8(c.help));
    text += QStringLiteral(
        "\n  -h, --help      Show this text.\n"
        "  -v, --version   Show the version.\n\n"
        "Exit status: 0 done, 1 the program refused or did not answer (or its socket is not\n"
        "this user's own), 2 bad command line, 3 no program running.\n");
    return text;
}

CommandLineOutcome RunCommandLine(const QStringList& arguments, const ControlPlace& place) {
    CommandLineOutcome outcome;
    QCommandLineParser parser;
    // Qt's own "-platform NAME" and friends stay usable.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    // These Qt options take a value and are declared only so the parser does not reject them.
    // Their values are ignored here; main later passes the same argv to the application object.
    for (const char* qtOption : {"platform", "display", "style"})
        parser.addOption(
            QCommandLineOption(QString::fromLatin1(qtOption), QString(), QStringLiteral("value")));
    for (const CommandOption& c : kCommands)
        parser.addOption(QCommandLineOption(QString::fromLatin1(c.name)));

    // parse() treats the first entry as the program name, and `arguments` has none, so one is put
    // in front.
    QStringList withName = arguments;
    withName.prepend(QStringLiteral("qxassistant"));
    QStringList commands;
    // On an unknown option parse() fails, `commands` stays empty and errorText() is set; the check
    // below reports it.
    if (parser.parse(withName)) {
        for (const CommandOption& c : kCommands)
            if (parser.isSet(QString::fromLatin1(c.name))) commands << QString::fromLatin1(c.name);
    }
    // A parse error is reported first, then more than one command, then a stray argument. For
    // "--pin --unpin" the message is "give one command at a time"; for "--pin foo" it is
    // "unexpected argument: foo". Each ends with status 2.
    if (!parser.errorText().isEmpty() || !parser.positionalArguments().isEmpty() ||
        commands.size() > 1) {
        const QString why = !parser.errorText().isEmpty() ? parser.errorText()
                            : commands.size() > 1 ? QStringLiteral("give one command at a time")
                                                  : QStringLiteral("unexpected argument: %1")
                                                        .arg(parser.positionalArguments().first());
        Print(stderr, QStringLiteral("qxassistant: %1\n\n").arg(why) + UsageText());
        outcome.exitCode = 2;
        return outcome;
    }
    // Help wins over version and over any command: "--help --pin" prints the usage only and ends
    // with status 0.
    if (parser.isSet(help)) {
        Print(stdout, UsageText());
        return outcome;
    }
    if (parser.isSet(version)) {
        Print(stdout, QStringLiteral("qxassistant %1\n").arg(QStringLiteral(QX_VERSION_TEXT)));
        return outcome;
    }
    // Arguments with no command, such as "-platform xcb" alone, end here and let the program
    // start.
    if (commands.isEmpty()) {
        outcome.startProgram = true;
        return outcome;
    }

    const QByteArray word = commands.first().toLatin1();
    // A socket in a folder others can write to, or served by another user, could be anyone's:
    // no request goes there and nothing it says is believed.
    if (place.socketPath.isEmpty()) {
        Print(stderr,
              QStringLiteral("qxassistant: no trusted control socket: %1\n").arg(place.error));
        outcome.exitCode = 1;
        return outcome;
    }
    const ControlReply reply = SendControlRequest(place.socketPath, word);
    if (reply.outcome == ControlReply::OtherUser) {
        Print(stderr, QStringLiteral("qxassistant: %1 is served by another user (uid %2), not "
                                     "trusted\n")
                          .arg(place.socketPath)
                          .arg(reply.peerUid));
        outcome.exitCode = 1;
        return outcome;
    }
    // Only this case ends with status 3; every other failure ends with status 1.
    if (reply.outcome == ControlReply::NotRunning) {
        Print(stderr, QStringLiteral("qxassistant: no running qxassistant to control\n"));
        outcome.exitCode = 3;
        return outcome;
    }
    if (reply.outcome == ControlReply::NoAnswer) {
        Print(stderr, QStringLiteral("qxassistant: the running qxassistant did not answer\n"));
        outcome.exitCode = 1;
        return outcome;
    }
    // A reply that is not valid JSON, or not an object, gives an empty object. Its "ok" then reads
    // false, so it is reported as "refused".
    const QJsonObject answer = QJsonDocument::fromJson(reply.line).object();
    if (!answer.value(QStringLiteral("ok")).toBool()) {
        const QString error = answer.value(QStringLiteral("error")).toString();
        Print(stderr, QStringLiteral("qxassistant: %1\n")
                          .arg(error.isEmpty() ? QStringLiteral("refused") : error));
        outcome.exitCode = 1;
        return outcome;
    }
    // Only --status prints on success; the other commands end with status 0 and no output.
    if (word == "status") {
        const QJsonObject status = answer.value(QStringLiteral("status")).toObject();
        // The reply is printed in compact form on one line. A missing or non-object "status"
        // prints "{}".
        Print(stdout, QString::fromUtf8(QJsonDocument(status).toJson(QJsonDocument::Compact)) +
                          QLatin1Char('\n'));
    }
    return outcome;
}
