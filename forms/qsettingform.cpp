/*
 * Builds the settings window from an XML layout with four pages, switched by checkable buttons,
 * and then fills every control from the Settings singleton. Controls listed in the settingKeys
 * table are wired generically: check boxes store flags, and number and text fields store their
 * text. The skin, font, transparency slider and hot key have handlers of their own. Every handler
 * only writes to Settings, which announces the change itself. Because wiring comes before
 * fillFromSettings, filling the controls also runs their handlers. Closing reports a summary of
 * the chosen settings and hides the window.
 */
#include "forms/qsettingform.h"

#include "core/assistant_logic.h"
#include "core/setting_keys.h"
#include "core/settings_store.h"
#include "core/text_utils.h"
#include "forms/forms_log.h"
#include "forms/global_hotkey.h"
#include "forms/window_hooks.h"
#include "reporting/settings_summary.h"
#include "xmlui/hotkey_line_edit.h"
#include "xmlui/input_validator.h"
#include "xmlui/layout_widget.h"
#include "xmlui/xml_ui.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSlider>
#include <QStackedWidget>

namespace {

// The floor applied to the entry and icon fields when editing ends; while typing, the validator
// still accepts values down to 1.
constexpr int kMinimumWealthOnLeave = 10;
// The transparency slider's range, from 10 to 200.
constexpr int kSliderMinimum = 10;
constexpr int kSliderMaximum = 200;

AssistantLogic* logic() { return AssistantLogic::Instance(); }

Settings& settings() { return Settings::instance(); }

bool isTextControl(const SettingKey& row) {
    return row.controlKind == SettingControl::NumberField ||
           row.controlKind == SettingControl::TextField;
}

// toInt gives 0 for empty or non-numeric text, so such a field counts as below the floor.
int fieldValue(const QString& text) { return text.toInt(); }

}  // namespace

QString SettingsSummaryText(bool pinned, const QString& hotKeyText, bool defaultFont,
                            bool blackSkin, int transparency) {
    SettingsSummaryFields fields;
    fields.pinned = pinned;
    fields.hotKeyText = hotKeyText.toStdString();
    fields.defaultFontSize = defaultFont;
    fields.blackSkin = blackSkin;
    fields.transparency = transparency;
    // Copies the five values into SettingsSummaryFields and converts the resulting summary to a
    // QString.
    return QString::fromStdString(SettingsSummary(fields));
}

QSettingForm::QSettingForm(QWidget* parent)
    : QUI::QSimpleDialog(parent, QStringLiteral("QX直播弹幕助手")) {
    setAttribute(Qt::WA_TranslucentBackground);
    initFrame(QString(), QString());
    setAttribute(Qt::WA_DeleteOnClose);
    // Kept above ordinary windows, as the overlay is, so it is not lost behind a game.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    QXmlUI::loadStyleSheetFile(this, QStringLiteral(":/qform/stylesheet/qsettingform.qss"));
    QXmlUI::createFromFile(QStringLiteral(":/qform/layout/qsettingform.xml"), clientArea());

    setWindowIcon(QIcon(QStringLiteral(":/common/qx_icon.png")));
    setWindowTitle(QStringLiteral("QX弹幕助手－设置"));
    if (auto* client = findChild<QWidget*>(QStringLiteral("clientWidget")))
        setFixedSize(client->width() + 10, client->height() + 42);

    findAndWire();
    showPage(0);
    fillFromSettings();
}

void QSettingForm::findAndWire() {
    m_inputText = findChild<QUI::QHotKeyLineEdit*>(QStringLiteral("inputText"));
    if (m_inputText)
        connect(m_inputText, &QLineEdit::textChanged, this, &QSettingForm::onEdChanged);
    m_hotKeyStateLabel = findChild<QLabel*>(QStringLiteral("hotKeyStateLabel"));
    if (m_hotKeyStateLabel) m_hotKeyStateLabel->setWordWrap(false);
    // Connected only when a global hot key object exists at the time the window is built.
    if (GlobalHotKey* hotKey = GlobalHotKey::current())
        connect(hotKey, &GlobalHotKey::stateChanged, this, &QSettingForm::showHotKeyState);
    if (auto* command = findChild<QLineEdit*>(QStringLiteral("hotKeyCommandText"))) {
        command->setText(toggleCommand());
        command->setReadOnly(true);
        if (auto* copy = findChild<QPushButton*>(QStringLiteral("hotKeyCommandCopy")))
            connect(copy, &QPushButton::clicked, this, [command] {
                if (QClipboard* clipboard = QGuiApplication::clipboard())
                    clipboard->setText(command->text());
                command->selectAll();
            });
    }

    struct Radio {
        const char* name;
        QRadioButton** member;
        void (QSettingForm::*slot)(bool);
    };
    const Radio radios[] = {
        {"colorTypeDefualt", &m_colorTypeDefualt, &QSettingForm::onColorTypeDefualtToggled},
        {"colorTypeWhite", &m_colorTypeWhite, &QSettingForm::onColorTypeWhiteToggled},
        {"fontTypeDefualt", &m_fontTypeDefualt, &QSettingForm::onFontTypeDefualtToggled},
        {"fontTypeBig", &m_fontTypeBig, &QSettingForm::onFontTypeBigToggled},
        {"fontTypeExtraBig", &m_fontTypeExtraBig, &QSettingForm::onFontTypeExtraBigToggled},
    };
    // Each table entry fills its member pointer and connects its own slot; a widget missing from
    // the layout leaves the member null.
    for (const Radio& r : radios) {
        *r.member = findChild<QRadioButton*>(QLatin1String(r.name));
        if (*r.member) connect(*r.member, &QRadioButton::toggled, this, r.slot);
    }

    m_controlor = findChild<QSlider*>(QStringLiteral("h_controlor"));
    // Reparenting into the scroll area keeps the content a descendant of this window, so the
    // findChild calls that follow still reach its controls.
    wrapContentPage();

    wireTableControls();
    struct Field {
        const char* name;
        QLineEdit** member;
    };
    const Field fields[] = {
        {"chatMinimumWealth", &m_chatMinimumWealth},
        {"enterMinimumWealth", &m_enterMinimumWealth},
        {"iconMinimumWealth", &m_iconMinimumWealth},
        {"giftMinimumValue", &m_giftMinimumValue},
    };
    for (const Field& f : fields) *f.member = findChild<QLineEdit*>(QLatin1String(f.name));
    if (m_chatMinimumWealth) {
        // The chat field accepts 1 to 45 and has no floor applied on leaving.
        auto* chatRange = new QInputValidator(this);
        chatRange->setRange(1, 45);
        m_chatMinimumWealth->setValidator(chatRange);
        m_chatMinimumWealth->setToolTip(QStringLiteral("请输入1～45之间的数字"));
    }
    // The entry and icon fields share one validator; their floor of 10 is applied on leaving.
    auto* levelRange = new QInputValidator(this);
    levelRange->setRange(1, 45);
    for (QLineEdit* field : {m_enterMinimumWealth, m_iconMinimumWealth}) {
        if (!field) continue;
        field->setValidator(levelRange);
        field->setToolTip(QStringLiteral("请输入10～45之间的数字"));
    }
    if (m_enterMinimumWealth)
        connect(m_enterMinimumWealth, &QLineEdit::editingFinished, this,
                &QSettingForm::onEnterWealthEditingFinished);
    if (m_iconMinimumWealth)
        connect(m_iconMinimumWealth, &QLineEdit::editingFinished, this,
                &QSettingForm::onIconWealthEditingFinished);
    if (m_giftMinimumValue) {
        // Gift value: no lower than 0, with no upper bound.
        auto* priceRange = new QInputValidator(this);
        priceRange->setBottom(0);
        m_giftMinimumValue->setValidator(priceRange);
    }

    m_chkShowFreeGift = findChild<QCheckBox*>(QStringLiteral("chkShowFreeGift"));
    m_chkShowGiftOnPrice = findChild<QCheckBox*>(QStringLiteral("chkShowGiftOnPrice"));
    // After the table's handlers, so a box's own value is stored and announced before the other
    // box follows it.
    if (m_chkShowFreeGift)
        connect(m_chkShowFreeGift, &QCheckBox::toggled, this, &QSettingForm::onShowFreeGiftToggled);
    if (m_chkShowGiftOnPrice)
        connect(m_chkShowGiftOnPrice, &QCheckBox::toggled, this,
                &QSettingForm::onShowGiftOnPriceToggled);

    if (m_controlor) {
        m_controlor->setOrientation(Qt::Horizontal);
        m_controlor->setRange(kSliderMinimum, kSliderMaximum);
        connect(m_controlor, &QSlider::valueChanged, this, &QSettingForm::onControlorValueChanged);
    }

    m_settingStackedWidget = findChild<QStackedWidget*>(QStringLiteral("settingStackedWidget"));
    const char* pageNames[] = {"btnBaseSetting", "btnContentSetting", "btnGiftSetting",
                               "btnInterationSetting"};
    void (QSettingForm::*pageSlots[])() = {
        &QSettingForm::onBtnBaseSettingClicked, &QSettingForm::onBtnContentSettingClicked,
        &QSettingForm::onBtnGiftSettingClicked, &QSettingForm::onBtnInterationClicked};
    // Button i shows stacked page i.
    for (int i = 0; i < 4; ++i) {
        m_pageButtons[i] = findChild<QPushButton*>(QLatin1String(pageNames[i]));
        if (!m_pageButtons[i]) continue;
        m_pageButtons[i]->setCheckable(true);
        connect(m_pageButtons[i], &QPushButton::clicked, this, pageSlots[i]);
    }
}

void QSettingForm::wireTableControls() {
    // Every control only stores; the settings object announces what changed. A check box
    // stores its flag by the row's rule, a text field its text exactly as typed.
    for (const SettingKey& row : settingKeys()) {
        const Setting id = row.id;
        if (row.controlKind == SettingControl::CheckBox) {
            // row.control is the widget's object name; a row whose widget is absent gets no
            // connection.
            if (auto* box = findChild<QCheckBox*>(QLatin1String(row.control)))
                connect(box, &QCheckBox::toggled, this,
                        [id](bool checked) { settings().setFlag(id, checked); });
        } else if (isTextControl(row)) {
            if (auto* field = findChild<QLineEdit*>(QLatin1String(row.control)))
                connect(field, &QLineEdit::textChanged, this,
                        [id](const QString& text) { settings().set(id, text); });
        }
    }
}

void QSettingForm::wrapContentPage() {
    // The display page is taller than the window: it scrolls inside the page instead.
    auto* content = findChild<QWidget*>(QStringLiteral("showContentWidget"));
    auto* page = findChild<QWidget*>(QStringLiteral("contentSettingWidget"));
    if (!content || !page) return;
    auto* box = qobject_cast<QBoxLayout*>(page->layout());
    // The content is taken out of the page's box layout, and the scroll area is put in at index 1.
    if (box) box->removeWidget(content);

    m_scrollArea = new QScrollArea(page);
    m_scrollArea->setObjectName(QStringLiteral("contentScrollArea"));
    m_scrollArea->setStyleSheet(QStringLiteral("QScrollArea{border: none;}"));
    m_scrollArea->viewport()->setStyleSheet(QStringLiteral("QWidget {background: transparent;}"));
    content->setStyleSheet(QStringLiteral("QLabel#categoryNameLabel {background: #f8f8f8;}"));
    m_scrollArea->setWidget(content);
    // Without a box layout the scroll area is only a child of the page, outside any layout.
    if (box) box->insertWidget(1, m_scrollArea);
}

void QSettingForm::fillFromSettings() {
    QRadioButton* skin =
        settings().number(Setting::BkColor) == 0 ? m_colorTypeDefualt : m_colorTypeWhite;
    if (skin) skin->setChecked(true);

    // A font size outside 0 to 2 leaves the font radios as the layout set them.
    switch (settings().number(Setting::FontSize)) {
        case 0:
            if (m_fontTypeDefualt) m_fontTypeDefualt->setChecked(true);
            break;
        case 1:
            if (m_fontTypeBig) m_fontTypeBig->setChecked(true);
            break;
        case 2:
            if (m_fontTypeExtraBig) m_fontTypeExtraBig->setChecked(true);
            break;
        default:
            break;
    }

    // Fields first, then the boxes in table order (which puts the price filter after the free-gift
    // box, so it wins when a hand-edited file turns both on).
    for (const SettingKey& row : settingKeys()) {
        if (!isTextControl(row)) continue;
        if (auto* field = findChild<QLineEdit*>(QLatin1String(row.control)))
            field->setText(row.controlKind == SettingControl::TextField
                               ? settings().value(settingName(row.id))
                               : QString::number(settings().number(row.id)));
    }
    for (const SettingKey& row : settingKeys()) {
        if (row.controlKind != SettingControl::CheckBox) continue;
        if (auto* box = findChild<QCheckBox*>(QLatin1String(row.control)))
            box->setChecked(settings().flag(row.id));
    }

    if (m_controlor) {
        const QString stored = settings().value(settingName(Setting::BkTrans));
        // An empty stored value falls back to kOverlayOpacity. A value of zero or less leaves the
        // slider where it is, and QSlider clamps anything outside 10 to 200.
        const int value = stored.isEmpty() ? kOverlayOpacity : LenientInt(stored);
        if (value > 0) m_controlor->setValue(value);
    }

    if (m_inputText)
        m_inputText->setHotKey(quint16(settings().number(Setting::FixedKeyModifier)),
                               quint16(settings().number(Setting::FixedKeyVkey)));
}

QString QSettingForm::settingsSummary() const {
    int modifiers = 0;
    int key = 0;
    if (m_inputText) {
        const auto pair = m_inputText->hotKey();
        modifiers = pair.first;
        key = pair.second;
    }
    const bool defaultFont = m_fontTypeDefualt && m_fontTypeDefualt->isChecked();
    const bool blackSkin = m_colorTypeDefualt && m_colorTypeDefualt->isChecked();
    return SettingsSummaryText(logic()->IsOverlayPinned(), HotKeyText(modifiers, key), defaultFont,
                               blackSkin, m_controlor ? m_controlor->value() : 0);
}

void QSettingForm::closeDialog() {
    // The summary goes out as the event's detail; the window is then hidden, not closed.
    logic()->ReportEvent("clk_game_23_2", settingsSummary().toStdString(), std::string());
    hide();
}

void QSettingForm::showEvent(QShowEvent* event) {
    QUI::QSimpleDialog::showEvent(event);
    raise();
    // Refreshed on every show, which also covers a hot key object created after this window.
    showHotKeyState();
    qCInfo(lcForms, "settings window shown");
}

void QSettingForm::showPage(int page) {
    for (int i = 0; i < 4; ++i) {
        // Only the shown page's button stays checked.
        if (m_pageButtons[i]) m_pageButtons[i]->setChecked(i == page);
    }
    if (m_settingStackedWidget) m_settingStackedWidget->setCurrentIndex(page);
}

// Every handler only stores, as the table's handlers do; the settings object announces.

void QSettingForm::onEdChanged(const QString&) {
    if (!m_inputText) return;
    const auto pair = m_inputText->hotKey();
    // One write for both, so a receiver never sees the new modifier with the old key.
    settings().setValues({{settingName(Setting::FixedKeyModifier), QString::number(pair.first)},
                          {settingName(Setting::FixedKeyVkey), QString::number(pair.second)}});
    showHotKeyState();
}

void QSettingForm::showHotKeyState() {
    if (!m_hotKeyStateLabel) return;
    const GlobalHotKey* hotKey = GlobalHotKey::current();
    const QString text = HotKeyStateText(hotKey ? hotKey->state() : GlobalHotKey::sessionState());
    m_hotKeyStateLabel->setText(text);
    // Logs only when the note text changes, so repeated shows do not repeat the line.
    if (text != m_hotKeyStateShown) {
        m_hotKeyStateShown = text;
        if (!text.isEmpty()) qCInfo(lcForms, "settings hot key note: %s", qUtf8Printable(text));
    }
}

void QSettingForm::onColorTypeDefualtToggled(bool checked) {
    // Returning on false ignores the radio button that loses the check, so only the newly chosen
    // value is stored.
    if (!checked) return;
    settings().setNumber(Setting::BkColor, 0);
    qCInfo(lcForms, "settings skin 0");
}

void QSettingForm::onColorTypeWhiteToggled(bool checked) {
    if (!checked) return;
    settings().setNumber(Setting::BkColor, 1);
    qCInfo(lcForms, "settings skin 1");
}

void QSettingForm::onFontTypeDefualtToggled(bool checked) {
    if (!checked) return;
    settings().setNumber(Setting::FontSize, 0);
}

void QSettingForm::onFontTypeBigToggled(bool checked) {
    if (!checked) return;
    settings().setNumber(Setting::FontSize, 1);
}

void QSettingForm::onFontTypeExtraBigToggled(bool checked) {
    if (!checked) return;
    settings().setNumber(Setting::FontSize, 2);
    qCInfo(lcForms, "settings font 17 px");
}

void QSettingForm::onControlorValueChanged(int value) {
    // Stores each value as the slider moves.
    settings().setNumber(Setting::BkTrans, value);
}

void QSettingForm::onBtnBaseSettingClicked() { showPage(0); }
void QSettingForm::onBtnContentSettingClicked() { showPage(1); }
void QSettingForm::onBtnGiftSettingClicked() { showPage(2); }
void QSettingForm::onBtnInterationClicked() { showPage(3); }

void QSettingForm::raiseMinimum(QLineEdit* field) {
    // "5" becomes "10", "12" stays, and an empty field becomes "10". setText fires textChanged, so
    // the table handler stores the new value.
    if (field && fieldValue(field->text()) < kMinimumWealthOnLeave)
        field->setText(QString::number(kMinimumWealthOnLeave));
}

void QSettingForm::onEnterWealthEditingFinished() { raiseMinimum(m_enterMinimumWealth); }
void QSettingForm::onIconWealthEditingFinished() { raiseMinimum(m_iconMinimumWealth); }

// The two gift boxes exclude each other: free gifts shown greys out the price filter, and the
// price filter unticks and greys out the free gifts. Their values are stored by the table's
// handler.
void QSettingForm::onShowFreeGiftToggled(bool checked) {
    // Only greys out the price box; its ticked state is left as it is.
    if (m_chkShowGiftOnPrice) m_chkShowGiftOnPrice->setEnabled(!checked);
}

void QSettingForm::onShowGiftOnPriceToggled(bool checked) {
    if (!m_chkShowFreeGift) return;
    // Unticking free gifts runs that box's own handlers: the table handler stores false, and
    // onShowFreeGiftToggled enables the price box, the one just ticked.
    if (checked) m_chkShowFreeGift->setChecked(false);
    m_chkShowFreeGift->setEnabled(!checked);
}

QWidget* CreateSettingForm() { return new QSettingForm(); }
