#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;
class QWebEngineDownloadRequest;

namespace orv::webcontrol {

// The control's own window for a download it keeps (no download hook took it): a parentless
// dialog whose caption carries the percentage while the file comes in, as the frame's close
// expects of such a window; then it tells how the download ended.
class EngineDownloadWindow : public QDialog
{
    Q_OBJECT
public:
    explicit EngineDownloadWindow(QWebEngineDownloadRequest* download);
    ~EngineDownloadWindow() override;

    // "45% of report.pdf Completed"; "?% of ..." while the size is unknown.
    static QString progressCaption(qint64 received, qint64 total, const QString& name);

private:
    void updateProgress();
    void finish();

    QPointer<QWebEngineDownloadRequest> m_download;
    QString m_name;
    QLabel* m_status = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_openFolder = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace orv::webcontrol
