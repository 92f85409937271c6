#pragma once

// A small program on the framework: an application, a main frame, and a template making
// document, child frame and view, each recording what reaches it.

#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/View.h"
#include "platform/framework/WinApp.h"

#include <QStringList>

namespace fixture {

inline QStringList& log()
{
    static QStringList entries;
    return entries;
}

// Ids handled along the chain: each target handles the ids from its own down to kApp, so the
// first target that has a handler shows who got the command.
enum : UINT { kView = 40001, kDoc = 40002, kChild = 40003, kMain = 40004, kApp = 40005, kNobody = 40006 };

inline void mapChain(CCmdTarget* target, const QString& name, UINT fromId)
{
    for (UINT id = fromId; id <= kApp; ++id)
        target->MapCommand(id, [name, id] { log() << QStringLiteral("%1:%2").arg(name).arg(id); });
}

class Doc : public CDocument
{
public:
    Doc() { mapChain(this, QStringLiteral("doc"), kDoc); ++alive; }
    ~Doc() override { --alive; }
    static inline int alive = 0;
};

class View : public CView
{
public:
    View() { mapChain(this, QStringLiteral("view"), kView); }
    void OnInitialUpdate() override
    {
        ++initialUpdates;
        CView::OnInitialUpdate();
    }
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (preTranslate)
            return preTranslate(pMsg);
        return FALSE;
    }
    int initialUpdates = 0;
    std::function<BOOL(MSG*)> preTranslate;
};

class Child : public CMDIChildWnd
{
public:
    Child()
    {
        mapChain(this, QStringLiteral("child"), kChild);
        MapMessage(WM_MDIACTIVATE, [this](WPARAM deactivated, LPARAM activated) {
            const bool gaining = reinterpret_cast<QWidget*>(activated) == static_cast<QWidget*>(this);
            activations << (gaining ? QStringLiteral("activate") : QStringLiteral("deactivate"));
            (void)deactivated;
            return LRESULT(0);
        });
    }
    QStringList activations;
};

class MainFrame : public CMDIFrameWnd
{
public:
    MainFrame() { mapChain(this, QStringLiteral("main"), kMain); }
    BOOL PreCreateWindow(CREATESTRUCT& cs) override
    {
        cs.lpszClass = QStringLiteral("TestMainWindow");
        return CMDIFrameWnd::PreCreateWindow(cs);
    }
    int OnCreate(LPCREATESTRUCT cs) override { return failCreate ? -1 : CMDIFrameWnd::OnCreate(cs); }
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        seen << pMsg->message;
        return FALSE;
    }
    void drop(QDropEvent* event) { dropEvent(event); }
    bool failCreate = false;
    QList<UINT> seen;
};

class App : public CWinApp
{
public:
    App() : CWinApp(QStringLiteral("Orvella")) { mapChain(this, QStringLiteral("app"), kApp); }
};

// Application, main frame and template, ready for tabs.
struct Program
{
    Program()
    {
        frame = new MainFrame;
        frame->LoadFrame(2);
        app.m_pMainWnd = frame;
        docTemplate = CMultiDocTemplate::Make<Doc, Child, View>(2);
        app.AddDocTemplate(docTemplate);
        log().clear();
    }
    ~Program()
    {
        if (app.m_pMainWnd)
            delete frame;
    }
    Doc* newTab()
    {
        app.OnFileNew();
        return static_cast<Doc*>(docTemplate->GetDocuments().isEmpty() ? nullptr : docTemplate->GetDocuments().last());
    }

    App app;
    MainFrame* frame = nullptr;
    CMultiDocTemplate* docTemplate = nullptr;
};

} // namespace fixture
