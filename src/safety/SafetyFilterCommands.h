#pragma once

// The Safety Filter menu's commands of the main frame: Check This Website (56007), the on/off
// dialog (56008), Report Unsafe Website (56009) and Safety Filter Settings (56010). The frame
// hands in a host for what belongs to it and its tabs.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include "SafetyDialogs.h"

inline constexpr unsigned ID_SAFETY_CHECK_SITE = 56007;
inline constexpr unsigned ID_SAFETY_ON_OFF = 56008;
inline constexpr unsigned ID_SAFETY_REPORT_SITE = 56009;
inline constexpr unsigned ID_SAFETY_SETTINGS = 56010;

class CSafetyFilterHost
{
public:
    virtual ~CSafetyFilterHost() = default;
    // The active tab (null without one) and its document's address.
    virtual QObject* ActiveSafetyTab(QString* address) = 0;
    // The tab was found reported: it shows the "Phishing Website" label.
    virtual void ShowReportedLabel(QObject* tab) = 0;
    // The user chose to leave the reported site: the tab's verdict becomes 1, the address leaves
    // the address box's list and the tab goes home.
    virtual void LeaveReportedSite(QObject* tab, const QString& address) = 0;
    // A new tab with the address, activated by the user's setting.
    virtual void OpenInNewTab(const QString& address) = 0;
    virtual void ShowOptionsDialog(int page) = 0;
    // The filter was switched: status bar panes and the on/off button follow.
    virtual void SafetyFilterSwitched() = 0;
    // The owner of the dialogs.
    virtual QWidget* SafetyDialogParent() = 0;
};

// Where the manual check gets its verdicts: the cache, then the online lookup on a worker.
class CPhishingVerdictSource
{
public:
    virtual ~CPhishingVerdictSource() = default;
    virtual int LookupCache(const QString& url);
    // As StartUrlCheckOnline: 0 when started (done comes later), else the verdict now.
    virtual int StartOnline(const QString& url, QObject* context, std::function<void(int)> done);
};

class CSafetyFilterCommands : public QObject
{
public:
    explicit CSafetyFilterCommands(CSafetyFilterHost* host, QObject* parent = nullptr);
    ~CSafetyFilterCommands() override;

    // For tests; null restores the real cache and lookup.
    void SetVerdictSource(CPhishingVerdictSource* source);

    void OnCheckThisWebsite();
    void OnSafetyFilterOnOff();
    void OnReportUnsafeWebsite();
    void OnSafetyFilterSettings();

    // The on/off item's caption for the current setting.
    static QString OnOffCaption();
    // The report page's address for a tab's address.
    static QString ReportAddressFor(const QString& address);

    // The progress dialog of the running check, null once it closed itself.
    CPT_PhishingProgress* Progress() const { return m_pProgress; }

private:
    void ActOnVerdict(QObject* tab, const QString& url, int verdict);

    CSafetyFilterHost* m_pHost;
    CPhishingVerdictSource m_realSource;
    CPhishingVerdictSource* m_pSource;
    QPointer<CPT_PhishingProgress> m_pProgress;
};
