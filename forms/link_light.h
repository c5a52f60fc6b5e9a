#pragma once
// The link's status light in an overlay header: a dot in the state's colour inside a dark rim and
// a light ring, so it reads on both skins and at every opacity, with a tooltip that tells the
// details at the moment it is shown. GUI thread only.

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>

// What the tooltip tells; filled by the window that owns the login flow.
struct LinkLightInfo {
    int state = 3;               // a LinkState: 0 connected, 1 reconnecting, 2 off air, 3 lost
    int attempt = 0;             // reconnecting: the attempt number
    qint64 nextTryInMs = -1;     // reconnecting: the wait left before the next try; -1 unknown
    QString server;              // "host:port"; empty when none is known
    QDateTime connectedSince;    // invalid: not connected
    qint64 lastFrameAgoMs = -1;  // -1: nothing received yet
    int reconnects = 0;
};

// Green, amber, grey, red.
QColor LinkLightColour(int state);
QString LinkLightTip(const LinkLightInfo& info);

class LinkLight : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 12;

    explicit LinkLight(QWidget* parent = nullptr);

    // Asked each time the tooltip is about to show.
    void setInfoSource(std::function<LinkLightInfo()> source) { m_source = std::move(source); }
    void setState(int state);
    int state() const { return m_state; }
    // The tooltip text it would show now.
    QString tipText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::function<LinkLightInfo()> m_source;
    int m_state = 3;
};
