#pragma once
// Sizes and draws every picture of a rich view's document. Pictures never grow wider than the text
// column; the rectangle each was last drawn in is kept for the hover tip. GUI thread only; owned by
// the view.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QTextObjectInterface>

class QRichTextEdit;

class QTextImageObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    QTextImageObject(QRichTextEdit* view, QWidget* tipWindow);

    QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
                    const QTextFormat& format) override;

    // The hover tip: the view stores its scroll position for the picture at position, then asks
    // for the tip to be shown 25 pixels above the picture.
    void setTipOffset(int position, int scrollPosition);
    void showTipAt(int position);

    // Where the picture at position was last drawn (document coordinates); empty when never drawn.
    QRectF drawnRect(int position) const { return m_drawnRects.value(position); }
    // Forgets every drawn rectangle and tip offset (the document was cleared).
    void clearPositions();

private:
    qreal availableWidth(QTextDocument* doc, int posInDocument) const;

    QRichTextEdit* m_view;
    QHash<int, QRectF> m_drawnRects;
    QHash<int, int> m_tipOffsets;
    QPointer<QWidget> m_tipWindow;
};

// The picture the document holds for a resource name, whichever form it was stored in.
QImage ResolveDocumentImage(QTextDocument* doc, const QString& name);
