#pragma once
// QUI::QPhotoLabel: a picture label with a caption label laid over it. It can wait for a
// download: OnDownLoadPhotoFinish() shows the file when the finished URL is the one set with
// setPhotoUrl().

#include <QLabel>

namespace QUI {

class QPhotoLabel : public QLabel {
    Q_OBJECT

public:
    explicit QPhotoLabel(QWidget* parent = nullptr);

    // Stretched: scaled to the label ignoring the aspect ratio. Otherwise shown as it is when it
    // fits, else scaled down keeping its aspect ratio.
    void setPhoto(const QString& path);
    void setCaption(const QString& text);
    void setCaptionColor(const QString& color);
    void setCaptionAlignment(Qt::Alignment alignment);
    void setCaptionMargins(int left, int top, int right, int bottom);
    QLabel* captionLabel() const { return m_caption; }

    void setClickable(bool on);
    bool isClickable() const { return m_clickable; }
    void setStretch(bool on) { m_stretch = on; }
    bool isStretch() const { return m_stretch; }
    void setPhotoUrl(const QString& url) { m_photoUrl = url; }
    QString photoUrl() const { return m_photoUrl; }

signals:
    void pixmapReady();
    void clicked();

public slots:
    void OnDownLoadPhotoFinish(int error_code, QString url, QString path);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* m_caption;
    QString m_photoUrl;
    bool m_clickable = false;
    bool m_stretch = true;
};

}  // namespace QUI
