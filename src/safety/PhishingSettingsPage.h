#pragma once

// The Safety Filter page of the Options dialog (template 50106, page index 9). The dialog
// copies the nine phishing settings into the page (LoadFrom), shows it as a child page, calls
// OnOK when the user confirms (false: a field did not validate and the dialog stays open) and
// then copies them back (StoreTo); OnCancel leaves the settings alone.

#include "platform/framework/Dialog.h"

struct FrameSettings;

class CPT_PhishingSettings : public CDialog
{
public:
    enum { IDD = 50106 };
    static constexpr int kOptionsPageIndex = 9;

    static constexpr int IDC_ENABLE = 56044;
    static constexpr int IDC_CHECK_BEFORE = 56031;
    static constexpr int IDC_CHECK_FINAL = 56032;
    static constexpr int IDC_CACHING = 56034;
    static constexpr int IDC_UPDATE_DAYS = 56035;
    static constexpr int IDC_UPDATE_SPIN = 1059;
    static constexpr int IDC_MAX_SIZE = 56037;
    static constexpr int IDC_SIZE_SPIN = 1061;
    static constexpr int IDC_DO_NOTHING = 56039;
    static constexpr int IDC_DENY = 56040;
    static constexpr int IDC_WARN = 56043;
    static constexpr int IDC_WELCOME = 56042;
    static constexpr int IDC_DOWNLOAD = 1028;

    explicit CPT_PhishingSettings(QWidget* parent = nullptr);

    void LoadFrom(const FrameSettings& settings);
    void StoreTo(FrameSettings& settings) const;

    // Load: the controls from the copies.
    BOOL OnInitDialog() override;
    // Store: the controls into the copies; false (with the framework's message) when a number
    // field does not hold an integer, the copies then unchanged.
    bool OnApply();
    void OnOK() override;
    void OnCancel() override;

    int m_bEnableSafetyFilter = 0;
    int m_bCheckWebSites = 0;
    int m_bCheckDocLoaded = 0;
    int m_bWarnUser = 0;
    int m_bEnableCaching = 0;
    int m_iUpdateDays = 0;
    int m_iMaxSize = 0;
    int m_bShowWelcome = 0;
    int m_bPrefferedActions = 0;

private:
    void EnableChecks();
    void EnableCacheFields();
    void AttachSpin(int spinId, int editId);
};
