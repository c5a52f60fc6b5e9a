#pragma once
// What `qxassistant --pin` and the other command options do in the running program: the pin and
// show commands act on the overlay (as its menu does), a plain second start brings the current
// window (login window or overlay) to the front. GUI thread only.

#include "control/control_protocol.h"

#include <QPointer>

class QLoginForm;
class QMainForm;

class ProgramControl : public ControlTarget {
public:
    explicit ProgramControl(QLoginForm* login);

    QString setPinned(bool pinned) override;
    QString togglePinned() override;
    QString toggleShown() override;
    QString show() override;
    void raise() override;
    void quit() override;
    ControlStatus status() const override;

private:
    QMainForm* overlay() const;

    QPointer<QLoginForm> m_login;
};
