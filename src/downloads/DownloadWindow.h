#pragma once

class CUrl;
class QWidget;

// What the download engine needs of the Download Manager window besides posting to it.
// The engine calls these on the user-interface thread only.
class IDownloadWindow
{
public:
    virtual ~IDownloadWindow() = default;
    // The window that receives the engine's posted messages and owns its questions.
    virtual QWidget* DownloadWindow() = 0;
    virtual void Show(bool show) = 0;
    virtual void AddItem(const CUrl& record) = 0;
    virtual void ClearFigures() = 0;
};
