#include "forms/qsettingform.h"

#include "core/assistant_logic.h"
#include "core/setting_keys.h"
#include "core/settings_store.h"
#include "core/text_utils.h"
#include "forms/forms_log.h"
#include "forms/window_hooks.h"
#include "reporting/settings_summary.h"
#include "xmlui/hotkey_line_edit.h"
#include "xmlui/input_validator.h"
#include "xmlui/layout_widget.h"
#include "xmlui/xml_ui.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSlider>
#include <QStackedWidget>

namespace {

constexpr int kMinimumWealthOnLeave = 10;
constexpr int kSliderMinimum = 10;
constexpr int kSliderMaximum = 200;

AssistantLogic* logic() { return AssistantLogic::Instance(); }

void storeFlag(Setting key, bool on) {
    WriteSetting(settingName(key), on ? QStringLiteral("1") : QStringLiteral("0"));
}

void storeNumber(Setting key, int value) { WriteSetting(settingName(key), QString::number(value)); }

// The counting kinds are stored the other way round: "0" means the kind is collected.
void storeCountingKind(Setting key, bool on) {
    WriteSetting(settingName(key), on ? QStringLiteral("0") : QStringLiteral("1"));
}

// Text fields announce the typed number; text that is not one announces 0.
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
    for (const Radio& r : radios) {
        *r.member = findChild<QRadioButton*>(QLatin1String(r.name));
        if (*r.member) connect(*r.member, &QRadioButton::toggled, this, r.slot);
    }

    m_controlor = findChild<QSlider*>(QStringLiteral("h_controlor"));
    wrapContentPage();

    struct Field {
        const char* name;
        QLineEdit** member;
        void (QSettingForm::*changed)(const QString&);
    };
    const Field fields[] = {
        {"chatMinimumWealth", &m_chatMinimumWealth, &QSettingForm::onChatWealthChanged},
        {"enterMinimumWealth", &m_enterMinimumWealth, &QSettingForm::onEnterWealthChanged},
        {"iconMinimumWealth", &m_iconMinimumWealth, &QSettingForm::onIconWealthChanged},
        {"giftMinimumValue", &m_giftMinimumValue, &QSettingForm::onGiftPriceChanged},
    };
    for (const Field& f : fields) {
        *f.member = findChild<QLineEdit*>(QLatin1String(f.name));
        if (*f.member) connect(*f.member, &QLineEdit::textChanged, this, f.changed);
    }
    if (m_chatMinimumWealth) {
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
        auto* priceRange = new QInputValidator(this);
        priceRange->setBottom(0);
        m_giftMinimumValue->setValidator(priceRange);
    }

    struct Box {
        const char* name;
        void (QSettingForm::*slot)(bool);
    };
    const Box boxes[] = {
        {"chkShowChatOnWealth", &QSettingForm::onShowChatOnWealthToggled},
        {"chkShowChatTime", &QSettingForm::onShowChatTimeToggled},
        {"chkShowEnterOnWealth", &QSettingForm::onShowEnterOnWealthToggled},
        {"chkShowEnterFromLiveNotify", &QSettingForm::onShowEnterFromLiveNotifyToggled},
        {"chkShowEnterFromDecree", &QSettingForm::onShowEnterFromDecreeToggled},
        {"chkShowEnterFromShout", &QSettingForm::onShowEnterFromShoutToggled},
        {"chkShowEnterFromBigV", &QSettingForm::onShowEnterFromBigVToggled},
        {"chkShowEnterFromWonderful", &QSettingForm::onShowEnterFromWonderfulToggled},
        {"chkShowEnterFromGameCategory", &QSettingForm::onShowEnterFromGameCategoryToggled},
        {"chkShowIconOnWealth", &QSettingForm::onShowIconOnWealthToggled},
        {"chkShowRole", &QSettingForm::onShowRoleToggled},
        {"chkShowFansBadge", &QSettingForm::onShowFansBadgeToggled},
        {"chkShowNoble", &QSettingForm::onShowNobleToggled},
        {"chkShowGuard", &QSettingForm::onShowGuardToggled},
        {"chkShowClientType", &QSettingForm::onShowClientTypeToggled},
        {"chkShowFreeGift", &QSettingForm::onShowFreeGiftToggled},
        {"chkShowGiftOnPrice", &QSettingForm::onShowGiftOnPriceToggled},
        {"chkSeperateGiftMessage", &QSettingForm::onSplitGiftMessageToggled},
        {"chkSongKey", &QSettingForm::onSongToggled},
        {"chkTopicKey", &QSettingForm::onTopicToggled},
        {"chkSupportKey", &QSettingForm::onSupportToggled},
    };
    for (const Box& b : boxes) {
        if (auto* box = findChild<QCheckBox*>(QLatin1String(b.name)))
            connect(box, &QCheckBox::toggled, this, b.slot);
    }
    m_chkShowFreeGift = findChild<QCheckBox*>(QStringLiteral("chkShowFreeGift"));
    m_chkShowGiftOnPrice = findChild<QCheckBox*>(QStringLiteral("chkShowGiftOnPrice"));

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
    for (int i = 0; i < 4; ++i) {
        m_pageButtons[i] = findChild<QPushButton*>(QLatin1String(pageNames[i]));
        if (!m_pageButtons[i]) continue;
        m_pageButtons[i]->setCheckable(true);
        connect(m_pageButtons[i], &QPushButton::clicked, this, pageSlots[i]);
    }
}

void QSettingForm::wrapContentPage() {
    // The display page is taller than the window: it scrolls inside the page instead.
    auto* content = findChild<QWidget*>(QStringLiteral("showContentWidget"));
    auto* page = findChild<QWidget*>(QStringLiteral("contentSettingWidget"));
    if (!content || !page) return;
    auto* box = qobject_cast<QBoxLayout*>(page->layout());
    if (box) box->removeWidget(content);

    m_scrollArea = new QScrollArea(page);
    m_scrollArea->setObjectName(QStringLiteral("contentScrollArea"));
    m_scrollArea->setStyleSheet(QStringLiteral("QScrollArea{border: none;}"));
    m_scrollArea->viewport()->setStyleSheet(QStringLiteral("QWidget {background: transparent;}"));
    content->setStyleSheet(QStringLiteral("QLabel#categoryNameLabel {background: #f8f8f8;}"));
    m_scrollArea->setWidget(content);
    if (box) box->insertWidget(1, m_scrollArea);
}

void QSettingForm::fillFromSettings() {
    const QString bkColor = ReadSetting(settingName(Setting::BkColor));
    QRadioButton* skin = LenientInt(bkColor) == 0 ? m_colorTypeDefualt : m_colorTypeWhite;
    if (skin) skin->setChecked(true);

    switch (LenientInt(ReadSetting(settingName(Setting::FontSize)))) {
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

    if (m_chatMinimumWealth)
        m_chatMinimumWealth->setText(QString::number(readSettingInt(Setting::ChatWealth)));
    if (m_enterMinimumWealth)
        m_enterMinimumWealth->setText(QString::number(readSettingInt(Setting::EnterWealth)));
    if (m_iconMinimumWealth)
        m_iconMinimumWealth->setText(QString::number(readSettingInt(Setting::IconWealth)));
    if (m_giftMinimumValue)
        m_giftMinimumValue->setText(ReadSetting(settingName(Setting::GiftPrice)));

    struct Flag {
        const char* name;
        Setting key;
    };
    // The order matters for the two gift boxes: the price filter, filled last, wins when a
    // hand-edited file turns both on.
    const Flag flags[] = {
        {"chkShowChatOnWealth", Setting::ShowChatOnWealth},
        {"chkShowChatTime", Setting::ShowChatTime},
        {"chkShowEnterOnWealth", Setting::ShowEnterOnWealth},
        {"chkShowEnterFromLiveNotify", Setting::ShowEnterFromLiveNotify},
        {"chkShowEnterFromDecree", Setting::ShowEnterFromDecree},
        {"chkShowEnterFromShout", Setting::ShowEnterFromShout},
        {"chkShowEnterFromBigV", Setting::ShowEnterFromBigV},
        {"chkShowEnterFromWonderful", Setting::ShowEnterFromWonderful},
        {"chkShowEnterFromGameCategory", Setting::ShowEnterFromGameCategory},
        {"chkShowIconOnWealth", Setting::ShowIconOnWealth},
        {"chkShowRole", Setting::ShowRole},
        {"chkShowFansBadge", Setting::ShowFansBadge},
        {"chkShowNoble", Setting::ShowNoble},
        {"chkShowGuard", Setting::ShowGuard},
        {"chkShowClientType", Setting::ShowClientType},
        {"chkSeperateGiftMessage", Setting::SplitGiftMessage},
        {"chkShowFreeGift", Setting::ShowFreeGift},
        {"chkShowGiftOnPrice", Setting::ShowGiftOnPrice},
        {"chkSongKey", Setting::FilterSong},
        {"chkTopicKey", Setting::FilterTopic},
        {"chkSupportKey", Setting::FilterSupport},
    };
    for (const Flag& f : flags) {
        if (auto* box = findChild<QCheckBox*>(QLatin1String(f.name)))
            box->setChecked(readSettingFlag(f.key));
    }

    if (m_controlor) {
        const QString stored = ReadSetting(settingName(Setting::BkTrans));
        const int value = stored.isEmpty() ? kOverlayOpacity : LenientInt(stored);
        if (value > 0) m_controlor->setValue(value);
    }

    if (m_inputText)
        m_inputText->setHotKey(quint16(readSettingInt(Setting::FixedKeyModifier)),
                               quint16(readSettingInt(Setting::FixedKeyVkey)));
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
    logic()->ReportEvent("clk_game_23_2", settingsSummary().toStdString(), std::string());
    hide();
}

void QSettingForm::showEvent(QShowEvent* event) {
    QUI::QSimpleDialog::showEvent(event);
    raise();
    qCInfo(lcForms, "settings window shown");
}

void QSettingForm::showPage(int page) {
    for (int i = 0; i < 4; ++i) {
        if (m_pageButtons[i]) m_pageButtons[i]->setChecked(i == page);
    }
    if (m_settingStackedWidget) m_settingStackedWidget->setCurrentIndex(page);
}

// Every handler stores first and announces second, so a receiver that reads the file back in
// its slot already finds the new value.

void QSettingForm::onEdChanged(const QString&) {
    if (!m_inputText) return;
    const auto pair = m_inputText->hotKey();
    storeNumber(Setting::FixedKeyModifier, pair.first);
    storeNumber(Setting::FixedKeyVkey, pair.second);
    logic()->sigHotKey(quint16(pair.first), quint16(pair.second));
}

void QSettingForm::onColorTypeDefualtToggled(bool checked) {
    if (!checked) return;
    storeNumber(Setting::BkColor, 0);
    logic()->sigBkColorChange(0);
    qCInfo(lcForms, "settings skin 0");
}

void QSettingForm::onColorTypeWhiteToggled(bool checked) {
    if (!checked) return;
    storeNumber(Setting::BkColor, 1);
    logic()->sigBkColorChange(1);
    qCInfo(lcForms, "settings skin 1");
}

void QSettingForm::onFontTypeDefualtToggled(bool checked) {
    if (!checked) return;
    storeNumber(Setting::FontSize, 0);
    logic()->sigFontSizeChange(FontPixelSize(0));
}

void QSettingForm::onFontTypeBigToggled(bool checked) {
    if (!checked) return;
    storeNumber(Setting::FontSize, 1);
    logic()->sigFontSizeChange(FontPixelSize(1));
}

void QSettingForm::onFontTypeExtraBigToggled(bool checked) {
    if (!checked) return;
    storeNumber(Setting::FontSize, 2);
    logic()->sigFontSizeChange(FontPixelSize(2));
    qCInfo(lcForms, "settings font 17 px");
}

void QSettingForm::onControlorValueChanged(int value) {
    storeNumber(Setting::BkTrans, value);
    logic()->sigOpacityChange(value);
}

void QSettingForm::onBtnBaseSettingClicked() { showPage(0); }
void QSettingForm::onBtnContentSettingClicked() { showPage(1); }
void QSettingForm::onBtnGiftSettingClicked() { showPage(2); }
void QSettingForm::onBtnInterationClicked() { showPage(3); }

void QSettingForm::onChatWealthChanged(const QString& text) {
    WriteSetting(settingName(Setting::ChatWealth), text);
    logic()->sigChatWealthChange(fieldValue(text));
}

void QSettingForm::onEnterWealthChanged(const QString& text) {
    WriteSetting(settingName(Setting::EnterWealth), text);
    logic()->sigEnterWealthChange(fieldValue(text));
}

void QSettingForm::onIconWealthChanged(const QString& text) {
    WriteSetting(settingName(Setting::IconWealth), text);
    logic()->sigIconWealthChange(fieldValue(text));
}

void QSettingForm::onGiftPriceChanged(const QString& text) {
    WriteSetting(settingName(Setting::GiftPrice), text);
    logic()->sigGiftPriceChange(fieldValue(text));
}

void QSettingForm::raiseMinimum(QLineEdit* field) {
    if (field && fieldValue(field->text()) < kMinimumWealthOnLeave)
        field->setText(QString::number(kMinimumWealthOnLeave));
}

void QSettingForm::onEnterWealthEditingFinished() { raiseMinimum(m_enterMinimumWealth); }
void QSettingForm::onIconWealthEditingFinished() { raiseMinimum(m_iconMinimumWealth); }

#define QX_FLAG_HANDLER(slot, key, signal)  \
    void QSettingForm::slot(bool checked) { \
        storeFlag(Setting::key, checked);   \
        logic()->signal(checked);           \
    }

QX_FLAG_HANDLER(onShowChatOnWealthToggled, ShowChatOnWealth, sigShowChatOnWealthChecked)
QX_FLAG_HANDLER(onShowChatTimeToggled, ShowChatTime, sigShowChatTimeChecked)
QX_FLAG_HANDLER(onShowEnterOnWealthToggled, ShowEnterOnWealth, sigShowEnterOnWealthChecked)
QX_FLAG_HANDLER(onShowEnterFromLiveNotifyToggled, ShowEnterFromLiveNotify,
                sigShowEnterFromLiveNotifyChecked)
QX_FLAG_HANDLER(onShowEnterFromDecreeToggled, ShowEnterFromDecree, sigShowEnterFromDecreeChecked)
QX_FLAG_HANDLER(onShowEnterFromShoutToggled, ShowEnterFromShout, sigShowEnterFromShoutChecked)
QX_FLAG_HANDLER(onShowEnterFromBigVToggled, ShowEnterFromBigV, sigShowEnterFromBigVChecked)
QX_FLAG_HANDLER(onShowEnterFromWonderfulToggled, ShowEnterFromWonderful,
                sigShowEnterFromWonderfulChecked)
QX_FLAG_HANDLER(onShowEnterFromGameCategoryToggled, ShowEnterFromGameCategory,
                sigShowEnterFromGameCategoryChecked)
QX_FLAG_HANDLER(onShowIconOnWealthToggled, ShowIconOnWealth, sigShowIconOnWealthChecked)
QX_FLAG_HANDLER(onShowRoleToggled, ShowRole, sigShowRoleChecked)
QX_FLAG_HANDLER(onShowFansBadgeToggled, ShowFansBadge, sigShowFansBadgeChecked)
QX_FLAG_HANDLER(onShowNobleToggled, ShowNoble, sigShowNobleChecked)
QX_FLAG_HANDLER(onShowGuardToggled, ShowGuard, sigShowGuardChecked)
QX_FLAG_HANDLER(onShowClientTypeToggled, ShowClientType, sigShowClientTypeChecked)
QX_FLAG_HANDLER(onSplitGiftMessageToggled, SplitGiftMessage, sigSplitGiftMessageChecked)

#undef QX_FLAG_HANDLER

void QSettingForm::onShowFreeGiftToggled(bool checked) {
    storeFlag(Setting::ShowFreeGift, checked);
    logic()->sigShowFreeGiftChecked(checked);
    if (m_chkShowGiftOnPrice) m_chkShowGiftOnPrice->setEnabled(!checked);
}

void QSettingForm::onShowGiftOnPriceToggled(bool checked) {
    storeFlag(Setting::ShowGiftOnPrice, checked);
    logic()->sigShowGiftOnPriceChecked(checked);
    if (!m_chkShowFreeGift) return;
    if (checked) m_chkShowFreeGift->setChecked(false);
    m_chkShowFreeGift->setEnabled(!checked);
}

// Unticking a counting kind stores "1" and announces false, so the overlay stops collecting that
// kind at once and the next overlay reads it as off.
void QSettingForm::onSongToggled(bool checked) {
    storeCountingKind(Setting::FilterSong, checked);
    logic()->sigSongChecked(checked);
}

void QSettingForm::onTopicToggled(bool checked) {
    storeCountingKind(Setting::FilterTopic, checked);
    logic()->sigTopicChecked(checked);
}

void QSettingForm::onSupportToggled(bool checked) {
    storeCountingKind(Setting::FilterSupport, checked);
    logic()->sigSupportChecked(checked);
}

QWidget* CreateSettingForm() { return new QSettingForm(); }
