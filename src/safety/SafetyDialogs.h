#pragma once

// The Safety Filter's dialogs: the privacy notice before a manual check, the progress dialog,
// the three verdict pages, the warning, the popup under the address box, the on/off dialog and
// the list download. Each is bound to its template; the help link 56027 opens the local help
// topic "howcansafetyfilterhelpme.htm" (disabled when the help is not installed).

#include "platform/framework/Dialog.h"

#include <QPoint>
#include <QString>

#include <functional>

class QFont;
class QLabel;

inline constexpr int IDC_SAFETY_HEADLINE = 56029;
inline constexpr int IDC_SAFETY_HELP_LINK = 56027;
inline constexpr int IDC_SAFETY_PRIVACY_LINK = 56026;
inline constexpr int IDC_SAFETY_PROGRESS = 56030;

// The help topic file for a topic name: "FennickHelp/<topic>" in the program folder.
QString SafetyHelpTopicPath(const QString& topic);
// Makes the label's text a link that runs open when clicked.
void MakeDialogLink(QLabel* label, const std::function<void()>& open);

// Privacy notice (template 50261).
class CPT_SafetyBeforeDlg : public CDialog
{
public:
    enum { IDD = 50261 };
    static constexpr int IDC_DONT_SHOW = 56028;
    explicit CPT_SafetyBeforeDlg(QWidget* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;

    int m_bDontShow = 0; // bound to 56028
};

// "Safety Filter is checking this website" (template 50267): advances its bar every 20 ms and
// closes itself after 20 ticks, whatever the check is doing.
class CPT_PhishingProgress : public CDialog
{
public:
    enum { IDD = 50267 };
    static constexpr UINT_PTR kTimerId = 1;
    static constexpr int kTicks = 20;
    explicit CPT_PhishingProgress(QWidget* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR nIDEvent) override;

    int m_nTicks = 0;
};

// The verdict pages "not a reported phishing website" (50265) and "reported as a
// phishing-free website" (50264).
class CPT_PhishingDB : public CDialog
{
public:
    enum { IDD = 50265 };
    explicit CPT_PhishingDB(QWidget* parent = nullptr);
    BOOL OnInitDialog() override;
};

class CPT_PhishingFree : public CDialog
{
public:
    enum { IDD = 50264 };
    explicit CPT_PhishingFree(QWidget* parent = nullptr);
    BOOL OnInitDialog() override;
};

// The warning for a reported phishing website (template 50266). The caller sets the address
// and reads the choice after a run that ended with IDOK: 0 close the page, 1 continue.
class CPT_PhishingFound : public CDialog
{
public:
    enum { IDD = 50266 };
    static constexpr int IDC_CLOSE_PAGE = 56059;
    static constexpr int IDC_CONTINUE = 56060;
    static constexpr int IDC_ADDRESS = 56061;
    explicit CPT_PhishingFound(QWidget* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;

    BYTE m_nChoice = 0;
    QString m_strUrl;
};

// The popup under the address box for a tab found reported (template 50273). IDOK is "Stop
// Using"; IDCANCEL "Not Phishing" or closed. m_ptAnchor is the address box's bottom-right
// corner in screen coordinates.
class CPT_FishingFoundPopup : public CDialog
{
public:
    enum { IDD = 50273 };
    static constexpr int IDC_NOT_PHISHING = 7;
    explicit CPT_FishingFoundPopup(QWidget* parent = nullptr);
    BOOL OnInitDialog() override;

    QPoint m_ptAnchor;
};

// "Orvella Safety Filter", the on/off dialog (template 50257). m_bOn starts as the state the
// dialog proposes; OK takes it.
class CSafetyFilterSettings : public CDialog
{
public:
    enum { IDD = 50257 };
    static constexpr int IDC_TURN_ON = 56024;
    static constexpr int IDC_TURN_OFF = 56025;
    static constexpr int IDC_WHAT_IS = 56023;
    explicit CSafetyFilterSettings(QWidget* parent = nullptr);
    BOOL OnInitDialog() override;

    int m_bOn = 0;

private:
    void SetButtons();
};

// The phishing list download (template 50275). Downloads over HTTPS into a temporary file in
// the Preferences folder, checks that it is a phishing cache and only then puts it in place of
// "Phishing.xml"; the status line says whether it worked.
class CPT_PhishingDownloader : public CDialog
{
public:
    enum { IDD = 50275 };
    static constexpr int IDC_STATUS = 50305;
    static constexpr int IDC_ADDRESS = 50394;
    static constexpr int IDC_START = 50393;
    explicit CPT_PhishingDownloader(QWidget* parent = nullptr);
    BOOL OnInitDialog() override;

    void OnStartDownload();
    // The download's outcome: empty when the list is in place, else why not.
    QString m_strError;
};

// Downloads a phishing list from the address to the file: HTTPS only, at most a few megabytes,
// into a temporary file that replaces the target only when it holds a phishing cache. Empty
// when done, else the reason. Blocks the calling thread.
QString DownloadPhishingList(const QString& address, const QString& target);
