#pragma once

// The main frame's side of the address boxes: what the boxes learn of the active tab and what
// their keys and clicks ask of the frame.

#include "navigation/ComboBoxURL.h"

#include <QObject>

class CMainFrame;
class COrvView;

class CMainFrameAddressBox : public QObject, public CAddressBoxHost
{
    Q_OBJECT
public:
    // Owned by the frame (its child object), found by the boxes through their bars' frame.
    explicit CMainFrameAddressBox(CMainFrame* frame);

    bool GetActiveTab(AddressBoxTab* tab) const override;
    void ClearNavigationError() override;
    void OpenInNewTab(const QString& url) override;
    void RefreshFrame() override;
    void ShowSecurityInformation() override;
    bool AskStopUsingPhishingSite(const QPoint& anchor) override;
    void StopUsingPhishingSite() override;
    void AddToFavorites() override;
    void EditBookmark(const QString& urlFile, const QString& folderName, const QString& title,
                      const QPoint& anchor) override;
    void RunCommand(int commandId) override;

private:
    COrvView* activeView() const;

    CMainFrame* m_frame;
};
