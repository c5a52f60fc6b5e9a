/*
 * Runs the chat view on top of QTextBrowser by tying its document signals, two timers and a
 * picture handler together. Document edits, scrolling, resizing and showing set m_refreshNeeded.
 * The 100 ms timer then walks only the paragraphs on screen that are marked HasAnimation, advances
 * their pool entries and repaints the changed pictures. Any removal of text restarts a one-second
 * single-shot timer, which counts the picture names still in the document and tells the pool to
 * drop the rest. Mouse movement drives the hover tip through QTextImageObject, which records where
 * pictures were drawn. Key, mouse and menu events are passed to signals instead of the base class.
 */
#include "richview/rich_text_edit.h"

#include "richview/ani_image_plugin.h"
#include "richview/image_properties.h"
#include "richview/text_image_object.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QTextBlock>
#include <QTextLayout>
#include <QUrl>

namespace {

// Period of m_animationTimer; a frame whose delay is shorter than this still advances at most once
// per tick.
constexpr int kRefreshIntervalMs = 100;
// Delay after the last text removal before unused animation sources are freed.
constexpr int kCleanupDelayMs = 1000;
// Up to this many changed pictures a paragraph repaints picture by picture, beyond it whole.
constexpr int kPerPictureRepaints = 5;

int ScreenDpi() {
    // Read once: text in the view follows the system's font scaling as it was at start.
    static const int dpi = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? qRound(screen->logicalDotsPerInch()) : 96;
    }();
    return dpi;
}

}  // namespace

QRichTextEdit::QRichTextEdit(QWidget* parent) : QTextBrowser(parent) {
    // Called before any document content exists, as the first step of construction.
    RegisterAniImageFormat();

    setOpenLinks(false);
    setOpenExternalLinks(true);
    setReadOnly(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                            Qt::LinksAccessibleByMouse | Qt::TextEditable);
    m_cleanupTimer.setSingleShot(true);
    // The vertical scroll bar shows no context menu of its own.
    verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptRichText(false);
    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(Qt::LeftToRight);
    document()->setDefaultTextOption(option);
    setAttribute(Qt::WA_Hover);
    // The program writes this document all the time: an undo step would take back a received
    // line, and keeping the steps costs memory for every insertion.
    document()->setUndoRedoEnabled(false);

    // The tip is a window of its own so it can reach above the view's top edge.
    m_tipWindow = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint |
                                           Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    m_tipWindow->setAttribute(Qt::WA_ShowWithoutActivating);
    m_tipWindow->setFixedSize(100, 20);
    m_tipLabel = new QLabel(m_tipWindow);
    m_tipLabel->setObjectName(QStringLiteral("tipsLabel"));
    m_tipLabel->setFixedSize(100, 20);
    m_tipLabel->setStyleSheet(QStringLiteral(
        "QLabel#tipsLabel\t\t\t\t\t\t\t  {\t\t\t\t\t\t\t  font: 12px \"Microsoft YaHei\";"
        "\t\t\t\t\t\t\t  }"));
    m_tipWindow->hide();

    // Parented to this view, so it is deleted with it; it also keeps its own pointer to
    // m_tipWindow.
    m_imageObject = new QTextImageObject(this, m_tipWindow);

    connect(&m_cleanupTimer, &QTimer::timeout, this, &QRichTextEdit::on_delayDeleteGif);
    // The refresh runs only while the view is shown (see showEvent / hideEvent).
    m_animationTimer.setInterval(kRefreshIntervalMs);
    connect(&m_animationTimer, &QTimer::timeout, this, &QRichTextEdit::on_updateGif);
    // contentsChange carries the count of removed characters, which schedules cleanup.
    // contentsChanged lets the view notice when the document has become empty.
    connect(document(), &QTextDocument::contentsChange, this,
            &QRichTextEdit::on_edit_contentsChange);
    connect(document(), &QTextDocument::contentsChanged, this,
            &QRichTextEdit::on_edit_contentsChanged);
    connect(document(), &QTextDocument::documentLayoutChanged, this,
            &QRichTextEdit::on_edit_documentLayoutChanged);
    // The handler belongs to the current layout only; on_edit_documentLayoutChanged registers it
    // again on any new layout.
    document()->documentLayout()->registerHandler(QTextFormat::ImageObject, m_imageObject);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            &QRichTextEdit::on_scrollbar_valueChanged);
}

QRichTextEdit::~QRichTextEdit() { delete m_tipWindow; }

QRichTextCursor QRichTextEdit::richCursor() {
    QTextCursor cursor = textCursor();
    // Falls back to a fresh cursor at the document's start whenever textCursor() returns a null
    // cursor.
    if (cursor.isNull()) cursor = QTextCursor(document());
    return QRichTextCursor(cursor, this, &m_pool);
}

void QRichTextEdit::scrollToBottom() {
    // The scroll brings other paragraphs on screen, so their animations must be checked on the
    // next tick.
    m_refreshNeeded = true;
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    horizontalScrollBar()->setValue(0);
}

void QRichTextEdit::clearAll() {
    // clear() removes text and so starts the cleanup timer; the stop further down cancels that
    // scan, since the pool is emptied here at once.
    clear();
    m_stillKeys.clear();
    setCurrentCharFormat(m_defaultCharFormat);
    m_pool.clear();
    // Recorded rectangles and tip offsets are keyed by document position, and those positions mean
    // nothing once the document is empty.
    m_imageObject->clearPositions();
    m_cleanupTimer.stop();
    hideTip();
    emit textEditCleared();
}

void QRichTextEdit::hideTip() {
    if (m_tipWindow) m_tipWindow->hide();
}

void QRichTextEdit::setDefaultCharFormat(const QTextCharFormat& format) {
    m_defaultCharFormat = format;
}

void QRichTextEdit::registerStillImage(const QString& key, const QString& path) {
    // A key is remembered only after its image loads, so a path that failed once is tried again on
    // the next insertion.
    if (m_stillKeys.contains(key)) return;
    const QImage still(path);
    if (still.isNull()) return;
    document()->addResource(QTextDocument::ImageResource, QUrl(key), still);
    m_stillKeys.insert(key);
}

void QRichTextEdit::on_edit_contentsChanged() {
    m_refreshNeeded = true;
    if (document()->isEmpty()) {
        // Clearing the document may have dropped its resources too.
        m_stillKeys.clear();
        if (m_defaultCharFormat.isValid()) setCurrentCharFormat(m_defaultCharFormat);
    }
}

void QRichTextEdit::on_edit_contentsChange(int, int charsRemoved, int) {
    m_refreshNeeded = true;
    // start() on a running single-shot timer restarts it, so a burst of removals leads to one scan
    // a second after the last one.
    if (charsRemoved > 0) m_cleanupTimer.start(kCleanupDelayMs);
}

void QRichTextEdit::on_edit_documentLayoutChanged() {
    // A new layout does not carry the old one's object handlers, so pictures would lose their
    // custom sizing and drawing without this.
    document()->documentLayout()->registerHandler(QTextFormat::ImageObject, m_imageObject);
}

void QRichTextEdit::on_scrollbar_valueChanged(int) { m_refreshNeeded = true; }

void QRichTextEdit::on_delayDeleteGif() {
    QHash<QString, int> counts;
    // Every block is scanned, visible or not, so that only names with no remaining copy anywhere
    // in the document lose their pool entry.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isImageFormat()) continue;
            const QString name = format.toImageFormat().name();
            if (name.isEmpty()) continue;
            // Equal pictures side by side share one fragment.
            counts[name] += int(fragment.text().count(QChar::ObjectReplacementCharacter));
        }
    }
    // Only pool entries are visited, so counts for still pictures have no effect.
    m_pool.retainOnly(counts);
}

void QRichTextEdit::on_updateGif() {
    // The flag is cleared here and set again only when some paragraph still has pictures on
    // screen, so with nothing animated in view the timer fires but does no work until an edit,
    // scroll, resize or show sets it again.
    if (!m_refreshNeeded || !isVisible() || height() == 0) return;
    m_refreshNeeded = false;
    // The scroll value is the document's y offset in pixels, so [top, bottom) is the visible band
    // in document coordinates.
    const int top = verticalScrollBar()->value();
    const int bottom = top + height();
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    QSet<QString> advancedNames;
    // The walk starts at the newest paragraph. Once one ends above the visible band, every earlier
    // paragraph does too, so the loop stops there.
    for (QTextBlock block = document()->lastBlock(); block.isValid(); block = block.previous()) {
        const QRectF rect = layout->blockBoundingRect(block);
        if (rect.bottom() < top) break;
        if (rect.top() >= bottom || !block.isVisible()) continue;
        if (!block.blockFormat().hasProperty(HasAnimation)) continue;
        // advancedNames is shared across paragraphs, so a picture's copies in different paragraphs
        // all repaint after the one call that advanced their shared entry.
        if (refreshBlock(block, rect, top, &advancedNames) > 0) m_refreshNeeded = true;
    }
}

int QRichTextEdit::refreshBlock(const QTextBlock& block, const QRectF& blockRect, int top,
                                QSet<QString>* advancedNames) {
    const QTextLayout* textLayout = block.layout();
    const int blockPos = block.position();
    // The block's left edge converted to viewport x by subtracting the horizontal scroll.
    const int left = qRound(blockRect.left()) - horizontalScrollBar()->value();
    int pictures = 0;
    bool repaintWhole = false;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        if (!format.isImageFormat()) continue;
        const QString name = format.toImageFormat().name();
        const QString text = fragment.text();
        for (int k = 0; k < text.size(); ++k) {
            // Equal neighbouring pictures share one fragment, so each replacement character is a
            // separate copy with its own position.
            if (text.at(k) != QChar::ObjectReplacementCharacter) continue;
            bool advanced = false;
            // Called for every copy. Only the first call in a pass can see the delay as elapsed,
            // because the later calls find lastAdvance just reset to the same millisecond.
            const QPixmap frame = m_pool.framePixmap(name, &advanced);
            // A null pixmap means the name has no pool entry, so the copy is neither counted nor
            // repainted.
            if (frame.isNull()) continue;
            // The first copy seen in this pass advances the shared entry; the other copies on
            // screen must be repainted with it.
            if (advanced) {
                advancedNames->insert(name);
            } else if (advancedNames->contains(name)) {
                advanced = true;
            }
            const int i = fragment.position() - blockPos + k;
            const QTextLine line = textLayout ? textLayout->lineForTextPosition(i) : QTextLine();
            if (!line.isValid()) continue;
            // Every laid-out copy is counted, changed or not; this count, rather than the number
            // of changed copies, is compared with kPerPictureRepaints.
            ++pictures;
            // Only pictures whose frame changed are repainted; nothing is laid out again.
            if (!advanced || repaintWhole) continue;
            // Example: with five unchanged copies ahead of it, a sixth copy whose frame changed
            // switches the paragraph to one whole-block update, and later copies add no more
            // rectangles.
            if (pictures > kPerPictureRepaints) {
                repaintWhole = true;
                continue;
            }
            const qreal x0 = line.cursorToX(i);
            const qreal x1 = line.cursorToX(i + 1);
            // One pixel is added to the width to cover rounding. Example: x0 = 10.4 and x1 = 30.6
            // give x = 10 and width ceil(20.2) + 1 = 22, which covers pixels 10 to 31.
            const QRect pictureRect(left + qFloor(x0), qRound(blockRect.top() + line.y()) - top,
                                    qCeil(x1 - x0) + 1, qCeil(line.height()));
            viewport()->update(pictureRect);
        }
    }
    if (repaintWhole) {
        // Any per-picture rectangles already sent lie inside this one, so the overlap only merges
        // into a single update.
        viewport()->update(
            blockRect.translated(-horizontalScrollBar()->value(), -top).toAlignedRect());
    }
    return pictures;
}

void QRichTextEdit::updateHoverTip(const QPoint& viewportPos) {
    // The picture under the pointer: the layout's nearest cursor position lies before or after
    // it depending on which half the pointer is in, so both neighbours are tried against the
    // rectangles the pictures were drawn in.
    const QPointF docPoint =
        viewportPos + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // The hit position is looked up in document coordinates: the viewport point shifted by both
    // scroll bar values.
    const int hit = document()->documentLayout()->hitTest(docPoint, Qt::FuzzyHit);
    QString tip;
    int position = -1;
    for (const int p : {hit, hit - 1}) {
        // The upper bound skips the final paragraph separator that characterCount() includes.
        if (p < 0 || p >= document()->characterCount() - 1) continue;
        QTextCursor cursor(document());
        // A cursor's charFormat describes the character before its position, so placing it at p +
        // 1 reads the format of the character at p.
        cursor.setPosition(p + 1);
        const QString text = cursor.charFormat().property(HoverTip).toString();
        if (!text.isEmpty() && m_imageObject->drawnRect(p).contains(docPoint)) {
            tip = text;
            position = p;
            break;
        }
    }
    if (tip.isEmpty() || !m_tipWindow) {
        hideTip();
        return;
    }
    // Example: a tip 84 px wide gives a window of 100 px and a label of 86 px at x 8, leaving 8 px
    // on the left and 6 px on the right.
    const int width = QFontMetrics(m_tipLabel->font()).horizontalAdvance(tip);
    m_tipWindow->setFixedWidth(width + 16);
    m_tipLabel->setFixedWidth(width + 2);
    m_tipLabel->move(8, 0);
    m_tipLabel->setText(tip);
    // Stores the scroll value at hover time; showTipAt subtracts it from the drawn rectangle to
    // turn it into viewport y.
    m_imageObject->setTipOffset(position, verticalScrollBar()->value());
    m_imageObject->showTipAt(position);
}

bool QRichTextEdit::event(QEvent* event) {
    if (event->type() == QEvent::HoverEnter) {
        // The hover handlers are only told of the event; the base class still receives it
        // afterwards.
        hoverEnterEvent(static_cast<QHoverEvent*>(event));
    } else if (event->type() == QEvent::HoverLeave) {
        hoverLeaveEvent(static_cast<QHoverEvent*>(event));
    }
    return QTextBrowser::event(event);
}

// A hidden view (the gift pane while merged, a closed window) has nothing to animate: it does not
// wake at all until it is shown again.
void QRichTextEdit::showEvent(QShowEvent* event) {
    QTextBrowser::showEvent(event);
    m_refreshNeeded = true;
    // start() on a running timer restarts it, so showing the view again does not add a second
    // timer.
    m_animationTimer.start();
}

void QRichTextEdit::hideEvent(QHideEvent* event) {
    QTextBrowser::hideEvent(event);
    m_animationTimer.stop();
}

void QRichTextEdit::hoverEnterEvent(QHoverEvent* event) { emit hoverEnter(event); }

void QRichTextEdit::hoverLeaveEvent(QHoverEvent* event) { emit hoverLeave(event); }

// Input is the owner's business: the view neither edits, selects nor follows links by itself.
void QRichTextEdit::keyPressEvent(QKeyEvent* event) { emit keyPress(event); }

// The base class never sees presses, so mouse selection and link activation do not happen on their
// own.
void QRichTextEdit::mousePressEvent(QMouseEvent* event) { emit mousePress(event); }

void QRichTextEdit::mouseReleaseEvent(QMouseEvent* event) { emit mouseRelease(event); }

void QRichTextEdit::mouseDoubleClickEvent(QMouseEvent* event) { emit mouseDoubleClick(event); }

void QRichTextEdit::mouseMoveEvent(QMouseEvent* event) {
    // The base class runs first, then the tip is placed, and only after that is the owner told
    // about the move.
    QTextBrowser::mouseMoveEvent(event);
    updateHoverTip(event->position().toPoint());
    emit mouseMove(event);
}

void QRichTextEdit::wheelEvent(QWheelEvent* event) {
    // No zooming with Ctrl and the wheel.
    if (event->modifiers() == Qt::ControlModifier) {
        event->accept();
        return;
    }
    QTextBrowser::wheelEvent(event);
}

void QRichTextEdit::focusInEvent(QFocusEvent* event) {
    QTextBrowser::focusInEvent(event);
    emit focusIn(event);
    // Repaints the whole viewport so that anything drawn differently with focus is redrawn.
    viewport()->update();
}

void QRichTextEdit::focusOutEvent(QFocusEvent* event) {
    QTextBrowser::focusOutEvent(event);
    emit focusOut(event);
    viewport()->update();
}

void QRichTextEdit::contextMenuEvent(QContextMenuEvent* event) {
    // Accepted so that the event does not travel on to the parent; the view shows no menu of its
    // own.
    event->accept();
    emit contextMenu(event);
}

void QRichTextEdit::resizeEvent(QResizeEvent* event) {
    m_refreshNeeded = true;
    const QScrollBar* bar = verticalScrollBar();
    // Read before the base resize, which changes the scroll range. Example: value and maximum are
    // both 500, narrowing raises the maximum to 800, and the view moves to 800.
    const bool followsBottom = bar->value() == bar->maximum();
    QTextBrowser::resizeEvent(event);
    if (followsBottom) scrollToBottom();
}

int QRichTextEdit::metric(PaintDeviceMetric metric) const {
    switch (metric) {
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            // Every DPI query returns the same once-read value, so it never changes while the
            // program runs.
            return ScreenDpi();
        default:
            return QTextBrowser::metric(metric);
    }
}
