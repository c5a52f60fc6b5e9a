#include "forms/program_control.h"

#include "core/assistant_logic.h"
#include "forms/gift_message_container.h"
#include "forms/qloginform.h"
#include "forms/qmainform.h"
#include "web/link_health.h"

#include <QCoreApplication>

namespace {

const QString kNotLoggedIn = QStringLiteral("not logged in: there is no overlay yet");

void BringToFront(QWidget* window) {
    if (window->isMinimized()) window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace

ProgramControl::ProgramControl(QLoginForm* login) : m_login(login) {}

QMainForm* ProgramControl::overlay() const { return m_login ? m_login->overlay() : nullptr; }

QString ProgramControl::setPinned(bool pinned) {
    QMainForm* o = overlay();
    // Without an overlay nothing is pinned, so unpinning is always done.
    if (!o) return pinned ? kNotLoggedIn : QString();
    // Straight to the pin, without the menu's question: the command line is the way back. Set
    // even when the state already says so, so the windows surely follow it.
    o->setFixed(pinned);
    return {};
}

QString ProgramControl::togglePinned() {
    QMainForm* o = overlay();
    if (!o) return kNotLoggedIn;
    return setPinned(!o->isFixed());
}

QString ProgramControl::toggleShown() {
    QMainForm* o = overlay();
    if (!o) return kNotLoggedIn;
    o->runMenuCommand(QStringLiteral("HIDE_MAIN_WINDOW"));
    return {};
}

QString ProgramControl::show() {
    QMainForm* o = overlay();
    if (!o) return kNotLoggedIn;
    if (o->isHidden()) o->runMenuCommand(QStringLiteral("HIDE_MAIN_WINDOW"));
    BringToFront(o);
    return {};
}

void ProgramControl::raise() {
    if (QMainForm* o = overlay()) {
        show();
        if (GiftMessageContainer* gifts = o->giftWindow(); gifts && o->isSplit()) gifts->raise();
    } else if (m_login) {
        BringToFront(m_login);
    }
}

void ProgramControl::quit() {
    // As SIGTERM and "退出软件" do: the event loop ends and the entry point tidies up.
    QCoreApplication::quit();
}

ControlStatus ProgramControl::status() const {
    ControlStatus s;
    QMainForm* o = overlay();
    if (!o) return s;
    AssistantLogic* logic = AssistantLogic::Instance();
    s.loggedIn = true;
    s.hostNumber = logic->GetHostInfo().cuteid;
    int channel = 0;
    logic->GetRoom(&s.roomId, &channel);
    s.pinned = o->isFixed();
    s.shown = o->isVisible();
    s.linkState = QString::fromLatin1(LinkStateName(static_cast<LinkState>(o->linkState())));
    return s;
}
