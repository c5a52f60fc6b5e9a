#pragma once
// The settings window: every persistent option of the overlay on four pages. Each change is
// stored through the settings object at once, which announces it, so the overlay and the
// interaction window follow it while the window is still open. Closing only hides the
// window, after reporting a summary of the main choices. GUI thread only.

#include "xmlui/simple_dialog.h"

#include <QPointer>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;
class QStackedWidget;
namespace QUI {
class QHotKeyLineEdit;
}

// The close report's text: a JSON object with the pinned state, the hot-key text ("-2" when
// there is none), the font choice (1 default, 2 bigger), the skin (1 black, 2 white) and the
// opacity slider's value.
QString SettingsSummaryText(bool pinned, const QString& hotKeyText, bool defaultFont,
                            bool blackSkin, int transparency);

class QSettingForm : public QUI::QSimpleDialog {
    Q_OBJECT

public:
    explicit QSettingForm(QWidget* parent = nullptr);

    // The frame's close button: report the summary, then hide (the window is kept).
    void closeDialog() override;

    // What the close report would say now.
    QString settingsSummary() const;

    // The command any desktop can bind to a key, shown (selectable, with a copy button) below the
    // hot-key field.
    static QString toggleCommand() { return QStringLiteral("qxassistant --toggle-pin"); }

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void onEdChanged(const QString& text);
    void onColorTypeDefualtToggled(bool checked);
    void onColorTypeWhiteToggled(bool checked);
    void onFontTypeDefualtToggled(bool checked);
    void onFontTypeBigToggled(bool checked);
    void onFontTypeExtraBigToggled(bool checked);
    void onControlorValueChanged(int value);

    void onBtnBaseSettingClicked();
    void onBtnContentSettingClicked();
    void onBtnGiftSettingClicked();
    void onBtnInterationClicked();

    void onEnterWealthEditingFinished();
    void onIconWealthEditingFinished();

    void onShowFreeGiftToggled(bool checked);
    void onShowGiftOnPriceToggled(bool checked);

private:
    void findAndWire();
    void wireTableControls();
    void wrapContentPage();
    void fillFromSettings();
    void showPage(int page);
    void raiseMinimum(QLineEdit* field);
    // The line beside the hot-key field: taken by another program, no such key, or no global
    // keys in this session (then pointing to the command).
    void showHotKeyState();

    QUI::QHotKeyLineEdit* m_inputText = nullptr;
    QLabel* m_hotKeyStateLabel = nullptr;
    QString m_hotKeyStateShown;  // what the line said last, logged when it changes
    QRadioButton* m_colorTypeDefualt = nullptr;
    QRadioButton* m_colorTypeWhite = nullptr;
    QRadioButton* m_fontTypeDefualt = nullptr;
    QRadioButton* m_fontTypeBig = nullptr;
    QRadioButton* m_fontTypeExtraBig = nullptr;
    QSlider* m_controlor = nullptr;
    QScrollArea* m_scrollArea = nullptr;

    QLineEdit* m_chatMinimumWealth = nullptr;
    QLineEdit* m_enterMinimumWealth = nullptr;
    QLineEdit* m_iconMinimumWealth = nullptr;
    QLineEdit* m_giftMinimumValue = nullptr;
    QCheckBox* m_chkShowFreeGift = nullptr;
    QCheckBox* m_chkShowGiftOnPrice = nullptr;

    QStackedWidget* m_settingStackedWidget = nullptr;
    QPushButton* m_pageButtons[4] = {};
};
