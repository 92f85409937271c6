#pragma once

// The safety state of the page a tab shows: its address checked against the reported sites (the
// cache first, then the online lookup on a worker), a reported site acted on by the preferred
// action, and the owner of a secure connection that the bars name.

#include <QObject>
#include <QString>

class CView;
namespace orv::webcontrol { class WebBrowser; }

// What the safety check asks of the view it serves.
class PageSafetyHost
{
public:
    virtual ~PageSafetyHost() = default;
    // Leaves a reported site for the home page.
    virtual void GoHome() = 0;
};

class PageSafety : public QObject
{
public:
    // The view's members the bars read, which the check writes.
    struct State
    {
        int& phishingState;
        QString& securityLabel;
        QString& securityText;
        QString& certificateCache;
    };

    PageSafety(CView& view, orv::webcontrol::WebBrowser& browser, PageSafetyHost& host, State state);

    void CheckReportedSite(const QString& url);
    // A reported site by the preferred action: leave it for the home page, or warn.
    void ActOnReportedSite(const QString& url);
    void UpdateCertificate(const QString& location);
    QString CertificateOwner(const QString& url) const;
    // The owner of a port-443 https address the engine shows as secure: the server's name without
    // "www.", first letter upper case, at most 25 characters; empty otherwise.
    static QString SecureServerOwner(const QString& url, bool shownSecure);
    // The label's detail text ("Secure connection to " and the owner); empty without an owner.
    static QString SecurityTextOf(const QString& owner);

private:
    // Whether the view's document stands for the address (case and outer blanks aside); false
    // without a document.
    bool ShowsAddress(const QString& url) const;

    CView& m_view;
    orv::webcontrol::WebBrowser& m_browser;
    PageSafetyHost& m_host;
    State m_state;
    // The address whose online phishing lookup is on the way, else empty.
    QString m_strPendingSafetyUrl;
    // The reported address the tab was just sent home from, until a check of another address.
    QString m_strLeftReportedUrl;
};
