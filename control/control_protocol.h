#pragma once
// The control protocol between `qxassistant --toggle-pin` (and the other command options) and the
// running program: the client sends one request word and a newline, the program answers with one
// JSON object and a newline, then closes the connection:
//   {"ok":true}                              done
//   {"ok":true,"status":{...}}               the answer to "status" (keys: see ControlStatus)
//   {"ok":false,"error":"not logged in"}     refused, with the reason
// Requests: toggle-pin, pin, unpin, toggle-show, show, quit, status, raise (a plain second start).

#include <QByteArray>
#include <QString>

enum class ControlCommand { Invalid, TogglePin, Pin, Unpin, ToggleShow, Show, Quit, Status, Raise };

// The longest request line the program reads; anything longer is refused unread.
constexpr int kControlMaxLine = 64;

// The command of a request line (without its newline); Invalid for anything else.
ControlCommand ParseControlCommand(const QByteArray& line);
// The request word of a command ("toggle-pin"); empty for Invalid.
QByteArray ControlCommandWord(ControlCommand command);

// What "status" reports. JSON keys: "logged_in", "host_number", "room_id", "pinned", "shown",
// "link_state" ("connected", "reconnecting", "offair", "lost", or "none" before a login).
struct ControlStatus {
    bool loggedIn = false;
    int hostNumber = 0;
    int roomId = 0;
    bool pinned = false;
    bool shown = false;
    QString linkState = QStringLiteral("none");
};

// The running program's side of the commands. GUI thread.
class ControlTarget {
public:
    virtual ~ControlTarget() = default;
    // Each returns an empty text when done, otherwise why it could not be done.
    virtual QString setPinned(bool pinned) = 0;
    virtual QString togglePinned() = 0;
    virtual QString toggleShown() = 0;
    virtual QString show() = 0;
    // Brings the program's current window (login window or overlay) to the front.
    virtual void raise() = 0;
    // Ends the program; called once the answer has been sent.
    virtual void quit() = 0;
    virtual ControlStatus status() const = 0;
};

struct ControlAnswer {
    QByteArray line;  // the JSON answer with its newline
    bool quitAfter = false;
};

// Carries out one request line (without its newline) on `target`; "quit" only sets quitAfter.
ControlAnswer AnswerControlRequest(const QByteArray& line, ControlTarget& target);
// The answer to a request longer than kControlMaxLine.
QByteArray ControlTooLongAnswer();
