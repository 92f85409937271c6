#pragma once

// The Cloaking Device and Download Manager pages. Both read their settings themselves when
// they open and write them in OnOK. The Cloaking Device page acts on the main window while it
// is open: the Enabled/Disabled choice is stored at once and the transparency applied at once.

#include "PageGeneral.h"

class QLineEdit;
class QSlider;
class QSpinBox;

class CPageCloaking : public COptionsPage
{
public:
    static constexpr UINT IDD = 2007;
    static constexpr int kEnabledId = 1049;
    static constexpr int kDisabledId = 1041;
    static constexpr int kPromptId = 41029;
    static constexpr int kDisableOnStartId = 1002;
    static constexpr int kTransparencyLabelId = 1064;
    static constexpr int kTransparencyEditId = 1057;
    static constexpr int kTransparencySpinId = 1059;
    static constexpr int kSliderId = 1060;
    static constexpr int kWaitEditId = 1058;
    static constexpr int kWaitSpinId = 1061;
    static const QList<int>& InactivityIds();
    // The controls that follow the Enabled choice.
    static const QList<int>& DependentIds();

    explicit CPageCloaking(COptionsHost* host, QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    // Refuses a transparency above 100 or a wait above 600 minutes.
    bool DoDataExchange(bool bSaveAndValidate) override;
    void OnOK() override;

    void OnEnabled();
    void OnDisabled();
    void OnSliderMoved(int position);
    void OnTransparencyEdited(const QString& text);

    QLineEdit* TransparencyEdit() const;
    QLineEdit* WaitEdit() const;
    QSlider* Slider() const;

private:
    void enableDependents(bool enable);

    COptionsHost* m_host;
    bool m_bSyncing = false;
};

class CPageDownloads : public COptionsPage
{
public:
    static constexpr UINT IDD = 2012;
    static constexpr int kUseDMId = 1074;
    static constexpr int kShowWindowId = 41029;
    static constexpr int kCloseId = 1002;
    static constexpr int kSaveToId = 1049;
    static constexpr int kAskId = 1041;
    static constexpr int kFolderEditId = 1057;
    static constexpr int kBrowseId = 1054;
    static constexpr int kSpeedLimitId = 57061;
    static constexpr int kSpeedEditId = 57062;
    static constexpr int kSpeedUnitId = 1070;
    static constexpr int kGroupId = 1075;
    // The largest speed limit the page takes, in KB/s.
    static constexpr int kMaxSpeedLimit = 1000000;

    explicit CPageDownloads(COptionsHost* host, QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    // Refuses a speed-limit text that is not a whole number from 0 to kMaxSpeedLimit.
    bool DoDataExchange(bool bSaveAndValidate) override;
    void OnOK() override;

    void OnBrowse();
    void ApplyEnableRules();

    QString m_strFolder;
    QString m_strSpeed;

private:
    void applyShowWindowRule();
    void applyFolderRule();
    void applySpeedRule();

    COptionsHost* m_host;
};
