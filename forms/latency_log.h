#pragma once
// Paint times of stamped chat lines, for timing a message from the chat server to the screen.
// Off unless the environment variable QX_LATENCY_LOG names a file; then Instance() is not null,
// and every chat line whose text starts with a stamp "#<sequence>@<microseconds since the epoch>"
// (qxsim --stamp) is appended to that file as "<sequence> <stamp> <painted>" (microseconds since
// the epoch) when the view that holds it next begins to paint. Off, a writer pays one null test
// per line. GUI thread only.

#include <QObject>

#include <cstdio>
#include <vector>

class QWidget;

class LatencyLog : public QObject {
public:
    // Null when QX_LATENCY_LOG is unset or its file cannot be opened; read once.
    static LatencyLog* Instance();

    // A line just inserted into `viewport`'s view; ignored unless `text` starts with a stamp.
    void noteLine(const QString& text, QWidget* viewport);

    // "#12@1734280000123456 rest" -> 12 and 1734280000123456; false without a stamp.
    static bool ParseStamp(const QString& text, long long* sequence, long long* sentUs);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit LatencyLog(std::FILE* file);

    struct Pending {
        long long sequence;
        long long sentUs;
        QObject* viewport;
    };
    std::FILE* m_file;
    std::vector<Pending> m_pending;
    std::vector<QObject*> m_watched;
};
