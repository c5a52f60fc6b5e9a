// Chat lines inserted per second into a shown 420 x 900 view, as the overlay inserts them: one
// line per call (a fresh cursor, the line, a scroll to the end), or a batch of lines inside one
// edit block with one scroll. The view is cleared when it passes 500 lines, as the overlay does.
//   build/bin/richview_insert_bench

#include "bench/richview/chat_lines.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QTemporaryDir* g_dir = nullptr;

struct Fixture {
    QRichTextEdit view;
    ChatLineParts parts = MakeChatLineParts(g_dir->path());
    int lines = 0;

    Fixture() {
        view.resize(420, 900);
        view.show();
        QApplication::processEvents();
    }
    void clearWhenFull() {
        if (view.document()->blockCount() > 500) {
            view.clearAll();
            lines = 0;
        }
    }
};

void BM_OneLinePerCall(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        f.clearWhenFull();
        QRichTextCursor cursor = f.view.richCursor();
        cursor.movePosition(QTextCursor::End);
        AppendChatLine(cursor, f.parts, f.lines, f.lines == 0);
        ++f.lines;
        f.view.scrollToBottom();
        QApplication::processEvents();
    }
    state.counters["lines/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_BatchInOneEditBlock(benchmark::State& state) {
    const int batch = int(state.range(0));
    Fixture f;
    for (auto _ : state) {
        f.clearWhenFull();
        QRichTextCursor cursor = f.view.richCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.beginEditBlock();
        for (int i = 0; i < batch; ++i) {
            AppendChatLine(cursor, f.parts, f.lines, f.lines == 0);
            ++f.lines;
        }
        cursor.endEditBlock();
        f.view.scrollToBottom();
        QApplication::processEvents();
    }
    state.counters["lines/s"] =
        benchmark::Counter(double(state.iterations()) * batch, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_OneLinePerCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BatchInOneEditBlock)->Arg(20)->Arg(100)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
