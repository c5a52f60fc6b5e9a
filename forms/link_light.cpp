/*
 * Maps a link state number to a colour and to a multi-line tooltip, and draws the status light
 * widget. The widget stores only the state. Everything else in the tooltip is pulled from the info
 * source at the moment Qt asks for a tooltip, and the widget's own state overrides the state the
 * source reported.
 */
#include "forms/link_light.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

// Any value other than 0, 1 or 2, negative ones included, falls through to the lost colour.
QColor LinkLightColour(int state) {
    switch (state) {
        case 0:
            return QColor(0x2e, 0xcc, 0x40);  // connected
        case 1:
            return QColor(0xff, 0xb3, 0x00);  // reconnecting
        case 2:
            return QColor(0x9a, 0x9a, 0x9a);  // the host is off the air
        default:
            return QColor(0xe5, 0x39, 0x35);  // lost, not retrying
    }
}

QString LinkLightTip(const LinkLightInfo& info) {
    QStringList lines;
    switch (info.state) {
        case 0:
            lines << QStringLiteral("已连接");
            break;
        case 1: {
            QString line = QStringLiteral("重新连接中，第 %1 次").arg(info.attempt);
            // A negative wait is omitted. The seconds round up, so 1 ms reads as 1 and 2001 ms as
            // 3.
            if (info.nextTryInMs >= 0) {
                line += QStringLiteral("，%1 秒后重试").arg((info.nextTryInMs + 999) / 1000);
            }
            lines << line;
            break;
        }
        case 2:
            lines << QStringLiteral("主播已下播");
            break;
        default:
            lines << QStringLiteral("连接已断开");
            break;
    }
    if (!info.server.isEmpty()) lines << QStringLiteral("服务器：%1").arg(info.server);
    if (info.connectedSince.isValid()) {
        lines << QStringLiteral("连接时间：%1")
                     .arg(info.connectedSince.toString(QStringLiteral("HH:mm:ss")));
    }
    if (info.lastFrameAgoMs >= 0) {
        // Here the seconds round down, so 1999 ms reads as 0.
        lines << QStringLiteral("最后收到数据：%1 秒前").arg(info.lastFrameAgoMs / 1000);
    }
    // The reconnect count is always listed, even when it is zero.
    lines << QStringLiteral("本次重连次数：%1").arg(info.reconnects);
    return lines.join(QLatin1Char('\n'));
}

LinkLight::LinkLight(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("linkLight"));
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_TranslucentBackground);
}

void LinkLight::setState(int state) {
    // A repaint is scheduled only on a real change.
    if (state == m_state) return;
    m_state = state;
    update();
}

QString LinkLight::tipText() const {
    LinkLightInfo info;
    if (m_source) info = m_source();
    // The widget's state overrides the source's, so the colour and the tooltip always agree.
    info.state = m_state;
    return LinkLightTip(info);
}

void LinkLight::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1-pixel pen inside the widget, so the antialiased ring is not
    // clipped at the edges.
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A light ring outside a dark rim: one of them always stands out from the background.
    p.setPen(QPen(QColor(255, 255, 255, 220), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(outer);
    p.setPen(QPen(QColor(0, 0, 0, 200), 1.0));
    p.setBrush(LinkLightColour(m_state));
    p.drawEllipse(outer.adjusted(1.0, 1.0, -1.0, -1.0));
}

bool LinkLight::event(QEvent* event) {
    // The text is built here rather than through setToolTip, so it is fresh each time it shows.
    // Returning true stops the default tooltip handling.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), tipText(), this);
        return true;
    }
    return QWidget::event(event);
}
