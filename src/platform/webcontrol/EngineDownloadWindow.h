#pragma once

#include "WebControlTypes.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;
class QWebEngineDownloadRequest;

namespace orv::webcontrol {

// The control's own window for a download it keeps (no download hook took it): a dialog without
// a parent widget, as the frame's close expects of such a window, but kept above the browser's
// window by the window system; its caption carries the percentage while the file comes in, then
// it tells how the download ended. Its figures read as the texts given make them: the bytes done
// and in all, and once a second has passed the rate and the time left.
class EngineDownloadWindow : public QDialog
{
    Q_OBJECT
public:
    EngineDownloadWindow(QWebEngineDownloadRequest* download, QWidget* owner, DownloadFigureTexts texts = {});
    ~EngineDownloadWindow() override;

    // Where the file goes; empty once the download is gone.
    QString targetPath() const;
    // The download still writes, or may write again, under path (its name or the engine's
    // partial file beside it).
    bool holdsPath(const QString& path) const;
    // The program ends: a download that did not complete is given up, with what it wrote.
    void abandon();
    // Shows this download from now on: the engine hands a download it retries in again as a
    // new request under the same id, and the old one hears nothing more.
    void follow(QWebEngineDownloadRequest* download);
    // Why an interrupted download ended, for the user.
    static QString interruptText(const QWebEngineDownloadRequest& download);

    // "45% of report.pdf Completed"; "?% of ..." while the size is unknown.
    static QString progressCaption(qint64 received, qint64 total, const QString& name);
    // "1556480 of 3000000 bytes received"; without the total while it is unknown.
    static QString receivedText(qint64 received, qint64 total);

private:
    QString fitted(const QString& text) const;
    void setElided(QLabel* label, const QString& text);
    void openFolder();
    void updateProgress();
    // The rate and the time left, measured over a second or more since the last measure.
    void sampleRate(qint64 received, qint64 total);
    QString doneText(qint64 received, qint64 total) const;
    void finish();
    bool ended() const;
    void growToFit();
    void discardPartialFile();
    // The bytes of the download its partial file holds.
    qint64 writtenBytes() const;

    QPointer<QWebEngineDownloadRequest> m_download;
    QPointer<QWidget> m_owner;
    QString m_name;
    QString m_folder; // where the completed file is
    bool m_partialDiscarded = false;
    QLabel* m_from = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_rate = nullptr;
    DownloadFigureTexts m_texts;
    QElapsedTimer m_clock;
    qint64 m_lastSampleMs = 0;
    qint64 m_lastReceived = 0;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_openFolder = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace orv::webcontrol
