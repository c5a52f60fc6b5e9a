/*
 * Converts request words to commands and back through one shared table, runs a parsed command on a
 * ControlTarget, and formats every answer as a single compact JSON line. Done maps an empty
 * refusal to {"ok":true} and any non-empty refusal to ok false plus an error field, so every
 * target method's result reaches the client in the same shape.
 */
#include "control/control_protocol.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

struct Word {
    ControlCommand command;
    const char* word;
};
// Both lookups take the first match, and each word and each command appears once, so the two
// directions agree; Invalid has no entry.
const Word kWords[] = {
    {ControlCommand::TogglePin, "toggle-pin"},
    {ControlCommand::Pin, "pin"},
    {ControlCommand::Unpin, "unpin"},
    {ControlCommand::ToggleShow, "toggle-show"},
    {ControlCommand::Show, "show"},
    {ControlCommand::Quit, "quit"},
    {ControlCommand::Status, "status"},
    {ControlCommand::Raise, "raise"},
};

QByteArray Line(const QJsonObject& object) {
    // Compact JSON escapes newlines inside strings, so the trailing newline is the only one and
    // marks the end of the answer for a client reading up to '\n'.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray Done(const QString& refusal) {
    if (refusal.isEmpty()) return Line({{QStringLiteral("ok"), true}});
    return Line({{QStringLiteral("ok"), false}, {QStringLiteral("error"), refusal}});
}

// These keys must match the ones listed beside ControlStatus.
QJsonObject StatusObject(const ControlStatus& s) {
    return {
        {QStringLiteral("logged_in"), s.loggedIn}, {QStringLiteral("host_number"), s.hostNumber},
        {QStringLiteral("room_id"), s.roomId},     {QStringLiteral("pinned"), s.pinned},
        {QStringLiteral("shown"), s.shown},        {QStringLiteral("link_state"), s.linkState}};
}

}  // namespace

ControlCommand ParseControlCommand(const QByteArray& line) {
    // A client may end its line with CR LF.
    const QByteArray word = line.endsWith('\r') ? line.chopped(1) : line;
    for (const Word& w : kWords)
        if (word == w.word) return w.command;
    return ControlCommand::Invalid;
}

QByteArray ControlCommandWord(ControlCommand command) {
    for (const Word& w : kWords)
        if (w.command == command) return QByteArray(w.word);
    return {};
}

ControlAnswer AnswerControlRequest(const QByteArray& line, ControlTarget& target) {
    ControlAnswer answer;
    switch (ParseControlCommand(line)) {
        case ControlCommand::TogglePin:
            answer.line = Done(target.togglePinned());
            break;
        case ControlCommand::Pin:
            answer.line = Done(target.setPinned(true));
            break;
        case ControlCommand::Unpin:
            answer.line = Done(target.setPinned(false));
            break;
        case ControlCommand::ToggleShow:
            answer.line = Done(target.toggleShown());
            break;
        case ControlCommand::Show:
            answer.line = Done(target.show());
            break;
        case ControlCommand::Raise:
            // Raise has no way to refuse, so it always answers ok.
            target.raise();
            answer.line = Done(QString());
            break;
        case ControlCommand::Quit:
            // The answer is ok right away; the quit itself is left to the caller through
            // quitAfter, so the answer can be sent first.
            answer.line = Done(QString());
            answer.quitAfter = true;
            break;
        case ControlCommand::Status:
            answer.line = Line({{QStringLiteral("ok"), true},
                                {QStringLiteral("status"), StatusObject(target.status())}});
            break;
        case ControlCommand::Invalid:
            answer.line = Done(QStringLiteral("unknown command"));
            break;
    }
    return answer;
}

QByteArray ControlTooLongAnswer() { return Done(QStringLiteral("request too long")); }
