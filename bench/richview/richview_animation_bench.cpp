// CPU time of the view keeping 50 emoticons moving: a 420 x 900 view over a 500-line document,
// scrolled to the bottom so that 50 animated emoticons are on screen, left running for a while;
// then the same with the view hidden.
//   build/bin/richview_animation_bench [seconds=30] [chat lines at the bottom=48]
//       [emoticons per chat line=4]

#include "bench/richview/chat_lines.h"
#include "richview/gif_pool.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Runs the event loop for the given time and returns the share of one core it used.
double CpuShare(double seconds) {
    const double cpu0 = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    return (CpuSeconds() - cpu0) / (double(wall.nsecsElapsed()) / 1e9);
}

// How many animated pictures lie in the visible part of the document.
int VisibleAnimated(QRichTextEdit& view) {
    const int top = view.verticalScrollBar()->value();
    const int bottom = top + view.viewport()->height();
    int count = 0;
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        const QRectF rect = view.document()->documentLayout()->blockBoundingRect(block);
        if (rect.bottom() < top || rect.top() > bottom) continue;
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat() &&
                view.gifPool()->contains(it.fragment().charFormat().toImageFormat().name()))
                count += it.fragment().length();
    }
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
    QTemporaryDir dir;
    const ChatLineParts parts = MakeChatLineParts(dir.path());

    QRichTextEdit view;
    view.resize(420, 900);
    view.show();
    QRichTextCursor cursor = view.richCursor();
    cursor.beginEditBlock();
    // Plain lines, then chat lines with emoticons at the bottom: 500 lines in all. A chat line
    // wraps at this width, so the bottom lines carry four emoticons each to put 50 on screen.
    const int chatLines = argc > 2 ? std::atoi(argv[2]) : 48;
    const int perLine = argc > 3 ? std::atoi(argv[3]) : 4;
    for (int i = 0; i < 500 - chatLines; ++i) {
        if (i) cursor.insertText(QStringLiteral("\n"), parts.textFormat);
        cursor.insertText(QStringLiteral("观众%1：一行普通的聊天文字").arg(i), parts.textFormat);
    }
    for (int i = 0; i < chatLines; ++i) AppendChatLine(cursor, parts, i, false, perLine);
    cursor.endEditBlock();
    view.scrollToBottom();
    QApplication::processEvents();
    view.scrollToBottom();

    std::printf("document: %d lines, %d animated pictures on screen, %d pool entries\n",
                view.document()->blockCount(), VisibleAnimated(view), view.gifPool()->count());
    std::printf("shown:  %.2f %% of one core over %.0f s\n", 100 * CpuShare(seconds), seconds);
    view.hide();
    QApplication::processEvents();
    std::printf("hidden: %.2f %% of one core over %.0f s\n", 100 * CpuShare(seconds), seconds);
    return 0;
}
