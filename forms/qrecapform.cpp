/*
 * Shows one session's figures from the history. load passes a static query to the store's read,
 * and the result callback hands the Loaded value to display. display refills the session list,
 * renders the figures as HTML and enables the copy and export buttons to match. exportTo takes the
 * same read path to write two CSV files and reports the outcome through the exported signal.
 * ShowLast shows the window at once, whereas ShowAfterLogout keeps it hidden until display decides
 * whether the session is worth seeing. showNote reflects whether the store has switched history
 * off, and offers a new database when the file is damaged.
 */
#include "forms/qrecapform.h"

#include "core/setting_keys.h"
#include "core/settings_store.h"
#include "forms/forms_log.h"
#include "history/history_export.h"
#include "history/history_store.h"
#include "history/sqlite_db.h"
#include "xmlui/xml_ui.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextBrowser>

namespace {

// Ten minutes in milliseconds, 600000.
constexpr std::int64_t kWorthShowingMs = 10 * 60 * 1000;

QString text(const std::string& bytes) {
    // Decodes UTF-8 with an explicit length, so the text needs no terminator and keeps embedded
    // nulls.
    return QString::fromUtf8(bytes.data(), int(bytes.size()));
}
// Escaped for HTML, so a nick such as "<b>" appears literally in the text browser.
QString html(const std::string& bytes) { return text(bytes).toHtmlEscaped(); }

QString timeText(std::int64_t ms, const QString& format) {
    return QDateTime::fromMSecsSinceEpoch(ms).toString(format);
}

QString lengthText(std::int64_t ms) {
    // Example: 3725000 ms gives 3725 s and "1:02:05". Hours are not padded and can pass 24.
    const std::int64_t s = ms / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

// Writes one CSV export to `path`; empty on success, else why not. Pool thread.
QString writeCsv(const std::string& dbPath, std::int64_t id, HistoryKind kind,
                 const QString& path) {
    // Opens its own read-only connection from the path, separate from any connection the store
    // holds.
    SqliteDb db;
    if (!db.open(dbPath, SQLITE_OPEN_READONLY)) return QString::fromStdString(db.error());
    QFile out(path);
    // Truncate replaces an earlier export of the same session.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return out.errorString();
    std::string error;
    const bool ok = ExportHistoryCsv(
        db.get(), id, {kind},
        [&out](const std::string& chunk) {
            // Returns false on a short write, which makes ExportHistoryCsv fail.
            return out.write(chunk.data(), qint64(chunk.size())) == qint64(chunk.size());
        },
        &error);
    if (!ok || !out.flush())
        return error.empty() ? out.errorString() : QString::fromStdString(error);
    return QString();
}

}  // namespace

bool RecapWorthShowing(const HistoryRecap& recap) {
    // Either condition is enough. A 2-minute session with one gift qualifies, a 9-minute session
    // without gifts does not, and exactly 10 minutes counts.
    return recap.giftEvents > 0 || recap.lengthMs >= kWorthShowingMs;
}

QRecapForm::QRecapForm(HistoryStore* store, QWidget* parent)
    : QUI::QSimpleDialog(parent, QStringLiteral("本场回顾")), m_store(store) {
    setAttribute(Qt::WA_TranslucentBackground);
    initFrame(QString(), QString());
    setWindowFlag(Qt::WindowStaysOnTopHint);
    QXmlUI::loadStyleSheetFile(this, QStringLiteral(":/qform/stylesheet/qrecapform.qss"));
    QXmlUI::createFromFile(QStringLiteral(":/qform/layout/qrecapform.xml"), clientArea());
    setWindowIcon(QIcon(QStringLiteral(":/common/qx_icon.png")));
    setWindowTitle(QStringLiteral("QX弹幕助手－本场回顾"));
    if (auto* client = findChild<QWidget*>(QStringLiteral("clientWidget")))
        setFixedSize(client->width() + 10, client->height() + 42);

    m_sessionList = findChild<QListWidget*>(QStringLiteral("sessionList"));
    m_figures = findChild<QTextBrowser*>(QStringLiteral("figuresView"));
    m_noteRow = findChild<QWidget*>(QStringLiteral("noteRow"));
    m_noteText = findChild<QLabel*>(QStringLiteral("noteText"));
    m_btnNewDatabase = findChild<QPushButton*>(QStringLiteral("btnNewDatabase"));
    m_btnCopyThanks = findChild<QPushButton*>(QStringLiteral("btnCopyThanks"));
    m_btnExport = findChild<QPushButton*>(QStringLiteral("btnExport"));
    m_chkNoAutoShow = findChild<QCheckBox*>(QStringLiteral("chkNoAutoShow"));

    if (m_chkNoAutoShow) {
        // The box starts from the stored flag; each toggle writes the flag straight to the
        // settings.
        m_chkNoAutoShow->setChecked(readSettingFlag(Setting::RecapNoAutoShow));
        connect(m_chkNoAutoShow, &QCheckBox::toggled, this, [](bool on) {
            WriteSetting(settingName(Setting::RecapNoAutoShow),
                         on ? QStringLiteral("1") : QStringLiteral("0"));
        });
    }
    if (m_sessionList) {
        connect(m_sessionList, &QListWidget::itemActivated, this,
                [this](QListWidgetItem* item) { load(item->data(Qt::UserRole).toLongLong()); });
        connect(m_sessionList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
            // Clicking the session already shown does nothing, whereas activation always reloads.
            if (item->data(Qt::UserRole).toLongLong() != m_recap.session.id)
                load(item->data(Qt::UserRole).toLongLong());
        });
    }
    if (m_btnCopyThanks)
        connect(m_btnCopyThanks, &QPushButton::clicked, this, &QRecapForm::copyThanks);
    if (m_btnExport) {
        connect(m_btnExport, &QPushButton::clicked, this, [this] {
            const QString folder = QFileDialog::getExistingDirectory(
                this, QStringLiteral("导出到"),
                QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
            // The folder is empty when the dialog was cancelled, and nothing is exported.
            if (!folder.isEmpty()) exportTo(folder);
        });
    }
    if (m_btnNewDatabase) {
        connect(m_btnNewDatabase, &QPushButton::clicked, this, [this] {
            if (!m_store) return;
            qCInfo(lcForms, "recap: a new history database asked for");
            m_store->startNewDatabase();
            // The note is refreshed before the reload, so the off notice disappears at once if the
            // new database turned history back on.
            showNote();
            load(0);
        });
    }
    showNote();
    // A default Loaded holds no sessions and no recap, so the window shows the empty state until
    // the first load returns.
    display(Loaded());
}

QRecapForm* QRecapForm::ShowLast(HistoryStore* store) {
    auto* form = new QRecapForm(store);
    // Only the opened window deletes itself on close; a form built directly by the constructor
    // does not.
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->load(0);
    form->QWidget::show();
    return form;
}

void QRecapForm::ShowAfterLogout(HistoryStore* store) {
    // Nothing is built when there is no store or the user ticked "不再自动显示".
    if (!store || readSettingFlag(Setting::RecapNoAutoShow)) return;
    auto* form = new QRecapForm(store);
    form->setAttribute(Qt::WA_DeleteOnClose);
    // The form stays hidden here; display later either shows it or closes it.
    form->m_autoShow = true;
    form->load(0);
}

void QRecapForm::load(std::int64_t id) {
    if (!m_store) return;
    // The query captures only the id and touches no widget. It ignores the second argument the
    // store passes.
    m_store->read<Loaded>(
        this, [id](const std::string& path, std::int64_t) { return query(path, id); },
        [this](const Loaded& result) { display(result); });
}

QRecapForm::Loaded QRecapForm::query(const std::string& path, std::int64_t id) {
    Loaded result;
    SqliteDb db;
    if (!db.open(path, SQLITE_OPEN_READONLY)) {
        result.error = QString::fromStdString(db.error());
        return result;
    }
    result.sessions = ListHistorySessions(db.get());
    // An empty history gives neither a recap nor an error.
    if (result.sessions.empty()) return result;
    // id 0 picks the first row that ListHistorySessions returned.
    if (id == 0) id = result.sessions.front().id;
    std::string error;
    result.haveRecap = LoadHistoryRecap(db.get(), id, &result.recap, &error);
    // A failed recap keeps the session list, so another session can still be picked.
    if (!result.haveRecap) result.error = QString::fromStdString(error);
    return result;
}

void QRecapForm::display(const Loaded& result) {
    // m_recap is overwritten even when no recap came back, and m_haveRecap guards every later use.
    m_recap = result.recap;
    m_haveRecap = result.haveRecap;
    if (m_sessionList) {
        m_sessionList->clear();
        for (const HistorySessionRow& s : result.sessions) {
            auto* item = new QListWidgetItem(
                QStringLiteral("%1  %2").arg(timeText(s.startedMs, QStringLiteral("MM-dd HH:mm")),
                                             QString::number(s.hostNumber)),
                m_sessionList);
            item->setData(Qt::UserRole, static_cast<qlonglong>(s.id));
            item->setToolTip(text(s.hostNick));
            // Only the row of the loaded session becomes current; with no recap, nothing is
            // selected.
            if (m_haveRecap && s.id == m_recap.session.id) m_sessionList->setCurrentItem(item);
        }
    }
    if (m_figures) m_figures->setHtml(figuresHtml());
    // Copying thanks needs at least one gifter.
    const bool anyGift = m_haveRecap && !m_recap.gifters.empty();
    if (m_btnCopyThanks) m_btnCopyThanks->setEnabled(anyGift);
    if (m_btnExport) m_btnExport->setEnabled(m_haveRecap);
    showNote();
    if (m_autoShow) {
        m_autoShow = false;
        // The decision is made once, on the first result. A form that is not worth showing is
        // closed, which deletes it because of WA_DeleteOnClose, and it returns without emitting
        // loaded.
        if (m_haveRecap && RecapWorthShowing(m_recap)) {
            QWidget::show();
            qCInfo(lcForms, "recap shown after logout");
        } else {
            close();
            return;
        }
    }
    emit loaded();
}

void QRecapForm::showNote() {
    // A null store counts as history on, so the note row stays hidden.
    const bool off = m_store && m_store->isOff();
    if (m_noteRow) m_noteRow->setVisible(off);
    if (m_noteText) {
        m_noteText->setText(
            off ? QStringLiteral("历史记录已关闭，本次运行不再记录：%1").arg(m_store->offReason())
                : QString());
    }
    // m_store is dereferenced only when `off` is true, and that requires a non-null store.
    if (m_btnNewDatabase) m_btnNewDatabase->setVisible(off && m_store->isDamaged());
}

QString QRecapForm::noteText() const {
    // isVisibleTo(this) tests the row's own visibility even while the window itself is hidden.
    return m_noteRow && m_noteRow->isVisibleTo(this) && m_noteText ? m_noteText->text() : QString();
}

int QRecapForm::sessionCount() const { return m_sessionList ? m_sessionList->count() : 0; }

QString QRecapForm::figuresText() const { return m_figures ? m_figures->toPlainText() : QString(); }

QString QRecapForm::figuresHtml() const {
    if (!m_haveRecap) return QStringLiteral("<p>还没有直播记录。</p>");
    const HistoryRecap& r = m_recap;
    QString h;
    // Falls back to the host number when the nick is empty.
    h += QStringLiteral("<h3>%1 的直播 · %2</h3>")
             .arg(html(r.session.hostNick).isEmpty() ? QString::number(r.session.hostNumber)
                                                     : html(r.session.hostNick),
                  timeText(r.session.startedMs, QStringLiteral("yyyy-MM-dd HH:mm")));
    h += QStringLiteral("<table cellspacing='4'>");
    auto row = [&h](const QString& name, const QString& value) {
        h += QStringLiteral("<tr><td>%1</td><td><b>%2</b></td></tr>").arg(name, value);
    };
    row(QStringLiteral("直播时长"), lengthText(r.lengthMs));
    row(QStringLiteral("弹幕条数"), QString::number(r.chatMessages));
    row(QStringLiteral("发言人数"), QString::number(r.chatters));
    row(QStringLiteral("每分钟弹幕峰值"),
        r.peakPerMinute ? QStringLiteral("%1（%2）")
                              .arg(r.peakPerMinute)
                              .arg(timeText(r.peakMinuteMs, QStringLiteral("HH:mm")))
                        : QStringLiteral("0"));
    // 100 → 130 shows "+30". For 130 → 100 no plus is added, so the number's own minus gives
    // "-30".
    row(QStringLiteral("关注变化"),
        r.haveFollowers
            ? QStringLiteral("%1 → %2（%3%4）")
                  .arg(r.followersStart)
                  .arg(r.followersEnd)
                  .arg(r.followersEnd >= r.followersStart ? QStringLiteral("+") : QString())
                  .arg(r.followersEnd - r.followersStart)
            : QStringLiteral("—"));
    row(QStringLiteral("观众峰值"), QString::number(r.viewerPeak));
    row(QStringLiteral("礼物总价值"), QString::number(r.totalValue));
    row(QStringLiteral("连接中断"),
        QStringLiteral("%1 次，共 %2 秒").arg(r.gaps).arg(r.gapSeconds));
    h += QStringLiteral("</table>");
    if (!r.giftsByKind.empty()) {
        h += QStringLiteral("<p><b>礼物</b></p><table cellspacing='4'>");
        for (const GiftTotal& g : r.giftsByKind) {
            h += QStringLiteral("<tr><td>%1</td><td>×%2</td><td>价值 %3</td></tr>")
                     .arg(html(g.gift))
                     .arg(g.count)
                     .arg(g.value);
        }
        h += QStringLiteral("</table><p><b>送礼排行</b></p><table cellspacing='4'>");
        // Lists at most ten gifters, in the order LoadHistoryRecap returned them.
        for (std::size_t i = 0; i < r.gifters.size() && i < 10; ++i) {
            h += QStringLiteral("<tr><td>%1.</td><td>%2</td><td>%3</td></tr>")
                     .arg(i + 1)
                     .arg(html(r.gifters[i].nick))
                     .arg(r.gifters[i].value);
        }
        h += QStringLiteral("</table>");
    }
    return h;
}

void QRecapForm::copyThanks() {
    if (!m_haveRecap) return;
    QGuiApplication::clipboard()->setText(text(ThankYouText(m_recap)));
    qCInfo(lcForms, "recap: thank-you text copied");
}

void QRecapForm::exportTo(const QString& folder) {
    // Export needs both a store and a loaded recap.
    if (!m_store || !m_haveRecap) return;
    const std::int64_t id = m_recap.session.id;
    // For folder "/x" and session 7 the files are "/x/本场回顾-7-礼物.csv" and "/x/本场回顾-7-弹幕.csv".
    const QString base = QDir(folder).filePath(QStringLiteral("本场回顾-%1-").arg(id));
    const QStringList files = {base + QStringLiteral("礼物.csv"),
                               base + QStringLiteral("弹幕.csv")};
    m_store->read<QString>(
        this,
        [id, files](const std::string& path, std::int64_t) {
            QString error = writeCsv(path, id, HistoryKind::Gift, files[0]);
            // The chat file is written only after the gift file succeeded; the first error stops
            // the export.
            if (error.isEmpty()) error = writeCsv(path, id, HistoryKind::Chat, files[1]);
            return error;
        },
        [this, files](const QString& error) {
            if (!error.isEmpty()) qCWarning(lcForms, "recap: export failed: %s", qPrintable(error));
            // On failure the file list is empty, even though the gift file may already have been
            // written.
            emit exported(error.isEmpty() ? files : QStringList(), error);
        });
}
