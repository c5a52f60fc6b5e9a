#pragma once
// QUI::QElidedLabel: a one-line label that gives way first in a crowded row. It asks for the
// whole text's width but takes less when the row has no more, and then shows the text cut with
// "…" and the whole text as its tooltip (the overlay's host name beside the meter and the
// follower count).

#include <QLabel>

namespace QUI {

class QElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit QElidedLabel(QWidget* parent = nullptr);

    // The text to show; QLabel::text() is what fits. Until it is given, the label is a plain
    // one (a layout file's text stays as it is).
    void setFullText(const QString& text);
    QString fullText() const { return m_fullText; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    QString m_fullText;
};

}  // namespace QUI
