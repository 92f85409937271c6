#pragma once

// The Safety Filter page of the Options dialog (template 50106, page index 9). The dialog
// copies the nine phishing settings into the page (LoadFrom, from the settings or the Options
// dialog's copy of them), shows it as a child page, calls OnApply when the user confirms
// (false: a field did not validate and the dialog stays open) and then copies them back
// (StoreTo); on Cancel nothing is copied back.

#include "platform/framework/Dialog.h"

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

    // Any record with the nine settings' members (FrameSettings, COptionsValues).
    template <class Settings>
    void LoadFrom(const Settings& settings)
    {
        m_bEnableSafetyFilter = settings.m_bEnableSafetyFilter;
        m_bCheckWebSites = settings.m_bCheckWebSites;
        m_bCheckDocLoaded = settings.m_bCheckDocLoaded;
        m_bWarnUser = settings.m_bWarnUser;
        m_bEnableCaching = settings.m_bEnableCaching;
        m_iUpdateDays = settings.m_iUpdateDays;
        m_iMaxSize = settings.m_iMaxSize;
        m_bShowWelcome = settings.m_bShowWelcome;
        m_bPrefferedActions = settings.m_bPrefferedActions;
    }
    template <class Settings>
    void StoreTo(Settings& settings) const
    {
        settings.m_bEnableSafetyFilter = m_bEnableSafetyFilter;
        settings.m_bCheckWebSites = m_bCheckWebSites;
        settings.m_bCheckDocLoaded = m_bCheckDocLoaded;
        settings.m_bWarnUser = m_bWarnUser;
        settings.m_bEnableCaching = m_bEnableCaching;
        settings.m_iUpdateDays = m_iUpdateDays;
        settings.m_iMaxSize = m_iMaxSize;
        settings.m_bShowWelcome = m_bShowWelcome;
        settings.m_bPrefferedActions = m_bPrefferedActions;
    }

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
