/*
 * Lays a two-page new-user tip over the given client widget, built from an XML layout as a
 * translucent widget sized to its client area. The next and previous buttons flip a stacked widget
 * between page 0 and page 1. Cancel and the close button close the widget, which deletes itself.
 * Each page carries its own "do not show again" radio button. Toggling either one mirrors the
 * state onto the other and stores the NotShowNewTip setting as "1" or "0".
 */
#include "forms/qnewusertipform.h"

#include "core/setting_keys.h"
#include "core/settings_store.h"
#include "forms/window_hooks.h"
#include "xmlui/xml_ui.h"

#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStackedWidget>

QNewUserTipForm::QNewUserTipForm(QWidget* parent) : QLayoutWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("clientMainForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    QXmlUI::loadStyleSheetFile(this, QStringLiteral(":/qform/stylesheet/qnewusertipform.qss"));
    QXmlUI::createFromFile(QStringLiteral(":/qform/layout/qnewusertipform.xml"), this);

    m_clientWidget = findChild<QWidget*>(QStringLiteral("clientWidget"));
    if (m_clientWidget) {
        m_clientWidget->setStyleSheet(
            QStringLiteral("QLayoutWidget#clientWidget { background-color: rgba(0,0,0,120);}"));
        // Uses the client widget's size as it stands right after the layout is built.
        setFixedSize(m_clientWidget->size());
    }
    m_tipsStacedWidget = findChild<QStackedWidget*>(QStringLiteral("tipsStacedWidget"));

    struct Button {
        const char* name;
        void (QNewUserTipForm::*slot)();
    };
    const Button buttons[] = {
        {"btnCancel", &QNewUserTipForm::oncacelClicked},
        {"closeScaleBtn", &QNewUserTipForm::oncacelClicked},
        {"nextPageBtn", &QNewUserTipForm::onNextPageClicked},
        {"prePageBtn", &QNewUserTipForm::onPrePageClicked},
    };
    for (const Button& b : buttons) {
        if (auto* button = findChild<QPushButton*>(QLatin1String(b.name))) {
            button->setCursor(Qt::PointingHandCursor);
            connect(button, &QPushButton::clicked, this, b.slot);
        }
    }
    m_notNoticeCheck = findChild<QRadioButton*>(QStringLiteral("notNoticeCheck"));
    m_notNoticeScaleCheck = findChild<QRadioButton*>(QStringLiteral("notNoticeScaleCheck"));
    for (QRadioButton* radio : {m_notNoticeCheck, m_notNoticeScaleCheck}) {
        if (!radio) continue;
        // Two radio buttons on separate pages; each acts as a lone toggle, kept in step below.
        radio->setAutoExclusive(false);
        radio->setCursor(Qt::PointingHandCursor);
        connect(radio, &QRadioButton::toggled, this, &QNewUserTipForm::onNotNoticeToggled);
    }
    showPage(0);
}

int QNewUserTipForm::currentPage() const {
    return m_tipsStacedWidget ? m_tipsStacedWidget->currentIndex() : -1;
}

void QNewUserTipForm::showPage(int page) {
    if (m_tipsStacedWidget) m_tipsStacedWidget->setCurrentIndex(page);
}

// Page indices are fixed at 0 and 1; the stacked widget itself ignores an index outside its range.
void QNewUserTipForm::onNextPageClicked() { showPage(1); }

void QNewUserTipForm::onPrePageClicked() { showPage(0); }

void QNewUserTipForm::oncacelClicked() { close(); }

void QNewUserTipForm::onNotNoticeToggled(bool checked) {
    for (QRadioButton* radio : {m_notNoticeCheck, m_notNoticeScaleCheck}) {
        // Skips missing buttons and the sender, which already holds the new state.
        if (!radio || radio->isChecked() == checked) continue;
        // Blocking signals keeps setChecked from re-entering this slot, so one click writes the
        // setting once.
        const QSignalBlocker block(radio);
        radio->setChecked(checked);
    }
    WriteSetting(settingName(Setting::NotShowNewTip),
                 checked ? QStringLiteral("1") : QStringLiteral("0"));
}

// Parented to the client widget so the tip lies over it.
QWidget* CreateNewUserTipForm(QWidget* clientWidget) { return new QNewUserTipForm(clientWidget); }
