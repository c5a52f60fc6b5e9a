#pragma once
// The chat view: a text browser whose document holds text runs and inline pictures. It keeps the
// animated pictures on screen moving (every 100 ms, repainting only the pictures that changed),
// frees animation sources a second after their last picture is removed, shows a hover tip over
// pictures that carry one, and hands mouse and key input to its owner as signals instead of acting
// on it. GUI thread only.

#include "richview/gif_pool.h"
#include "richview/rich_text_cursor.h"

#include <QPointer>
#include <QSet>
#include <QTextBrowser>
#include <QTextCharFormat>
#include <QTimer>

class QLabel;
class QTextImageObject;

class QRichTextEdit : public QTextBrowser {
    Q_OBJECT

public:
    explicit QRichTextEdit(QWidget* parent = nullptr);
    ~QRichTextEdit() override;

    // A copy of the view's cursor (or one at the document's start when it has none).
    QRichTextCursor richCursor();
    // Follows the newest line: vertical scroll bar to its maximum, horizontal to 0.
    void scrollToBottom();
    // Empties the document and releases every animation source at once.
    void clearAll();
    void hideTip();

    // Format of QRichTextCursor::insertText without a format; empty unless set here.
    QTextCharFormat defaultCharFormat() const { return m_defaultCharFormat; }
    void setDefaultCharFormat(const QTextCharFormat& format);

    // Registers the still picture in path under key unless this document already holds it
    // (the insertion cursor's path for icons, which repeat on almost every line).
    void registerStillImage(const QString& key, const QString& path);

    QGifPool* gifPool() { return &m_pool; }
    QTextImageObject* imageObject() const { return m_imageObject; }
    // Whether the 100 ms refresh is running (only while the view is shown).
    bool isAnimating() const { return m_animationTimer.isActive(); }
    QWidget* tipWindow() const { return m_tipWindow; }
    QLabel* tipLabel() const { return m_tipLabel; }

signals:
    void contextMenu(QContextMenuEvent* event);
    void keyPress(QKeyEvent* ev);
    void mousePress(QMouseEvent* ev);
    void mouseRelease(QMouseEvent* ev);
    void mouseDoubleClick(QMouseEvent* ev);
    void mouseMove(QMouseEvent* ev);
    void hoverEnter(QHoverEvent* ev);
    void hoverLeave(QHoverEvent* ev);
    void focusIn(QFocusEvent* ev);
    void focusOut(QFocusEvent* ev);
    void textEditCleared();

public slots:
    void on_edit_contentsChanged();
    void on_edit_contentsChange(int position, int charsRemoved, int charsAdded);
    void on_edit_documentLayoutChanged();
    void on_delayDeleteGif();
    void on_updateGif();
    void on_scrollbar_valueChanged(int value);

protected:
    virtual void hoverEnterEvent(QHoverEvent* event);
    virtual void hoverLeaveEvent(QHoverEvent* event);

    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    int metric(PaintDeviceMetric metric) const override;

private:
    void updateHoverTip(const QPoint& viewportPos);
    // Advances the animated pictures of one paragraph; returns how many it holds on screen.
    int refreshBlock(const QTextBlock& block, const QRectF& blockRect, int top,
                     QSet<QString>* advancedNames);

    QGifPool m_pool;
    QTimer m_cleanupTimer;
    QTimer m_animationTimer;
    QTextCharFormat m_defaultCharFormat;
    // Keys of still pictures registered since the document was last empty.
    QSet<QString> m_stillKeys;
    bool m_refreshNeeded = true;
    QTextImageObject* m_imageObject = nullptr;
    QPointer<QWidget> m_tipWindow;
    QLabel* m_tipLabel = nullptr;
};
