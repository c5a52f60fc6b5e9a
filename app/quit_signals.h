#pragma once
// SIGTERM and SIGINT end the program the way "退出软件" does: the handler only writes the signal
// number to a pipe; the GUI thread reads it and announces it, and main quits the event loop, so
// the windows, the link and the reporter shut down in their usual order. (A desktop session
// sends SIGTERM when it logs out.)

#include <QObject>

class QSocketNotifier;

class QuitSignals : public QObject {
    Q_OBJECT

public:
    // One per process; installs the handlers. false when the pipe or a handler could not be set
    // up (the signals then keep their default action).
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;
    bool isInstalled() const { return m_notifier != nullptr; }

signals:
    void quitRequested(int signalNumber);

private:
    void readPipe();

    QSocketNotifier* m_notifier = nullptr;
};
