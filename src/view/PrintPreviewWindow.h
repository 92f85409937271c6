#pragma once

// The Print Preview window over the page's PDF as the engine printed it: a view that draws only
// the pages in sight, at the zoom shown, on a thread of its own, with the preview's commands
// (print, page setup, portrait and landscape, zoom, fit, one page or all, page navigation, close).
// The print job hands it the pages and does what its commands ask.

#include <QDialog>
#include <QPageLayout>

#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPdfDocument;
class QPdfView;
class PrintedPages;

class PrintPreviewWindow : public QDialog
{
    Q_OBJECT

public:
    explicit PrintPreviewWindow(QWidget* parent);
    ~PrintPreviewWindow() override;

    // Shows those pages, laid out in that orientation; the page in sight stays.
    void ShowPages(std::shared_ptr<const PrintedPages> pages, QPageLayout::Orientation orientation);
    // While the engine lays the page out again the commands wait.
    void SetWaiting(bool waiting);
    QPdfView* Pages() const { return m_view; }
    // The page in sight, from 0.
    int CurrentPage() const;
    void GoToPage(int page);

signals:
    void printRequested();
    void pageSetupRequested();
    void orientationRequested(QPageLayout::Orientation orientation);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Fit page and Fit width are zooms worked out here for the view's size, so that the zoom
    // shown is the one the next Zoom in or Zoom out steps from.
    enum class Fit { None, Page, Width };

    void AddCommands();
    void FitTo(Fit fit);
    void ApplyFit();
    void ZoomBy(qreal factor);
    // A zoom typed or chosen, within the steps' range.
    void ZoomTo(qreal factor);
    void SetZoom(qreal factor);
    void ShowZoom();
    void ShowPageNumber();

    QPdfView* m_view = nullptr;
    QPdfDocument* m_document = nullptr;
    // Every document shown stays until the window goes: the view's drawing thread may still be
    // at one it showed.
    std::vector<std::shared_ptr<const PrintedPages>> m_shown;
    QComboBox* m_zoom = nullptr;
    QLineEdit* m_pageNumber = nullptr;
    QLabel* m_pageTotal = nullptr;
    QAction* m_portrait = nullptr;
    QAction* m_landscape = nullptr;
    QList<QAction*> m_waitingCommands;
    Fit m_fit = Fit::Page;
};
