#pragma once

// The "Updates" page of the Options dialog: automatic checking, what to do when an update is
// found, the program's version, the alerts switch and the history of installed updates.
//
// The Options dialog drives it in four steps: LoadSettings() copies the settings into the page
// before it is shown, OnInitDialog() fills the controls, OnOK() reads them back and
// StoreSettings() copies the page's values into the settings (the dialog then saves the frame
// settings); Cancel skips the last two.

#include "UpdateHistory.h"

#include "platform/Win32Types.h"

#include <QStyledItemDelegate>
#include <QWidget>

class QAbstractButton;
class QListWidget;

inline constexpr UINT IDD_UPDATER_SETTINGS = 55187;

class CPT_UpdaterSettings : public QWidget
{
public:
    explicit CPT_UpdaterSettings(QWidget* parent = nullptr);

    UINT GetTemplateId() const { return IDD_UPDATER_SETTINGS; }
    // The page's title: string 55187.
    QString GetTitle() const;

    void LoadSettings();
    BOOL OnInitDialog();
    void OnOK();
    void OnCancel() {}
    void StoreSettings() const;

    // Page events.
    void OnAutoCheck();
    void OnWhatToDo(UINT nID);

    int m_bAutoCheck = 0;
    int m_bAlerts = 1;
    int m_nWhatToDo = 0;
    QString m_strVersion;
    UpdateHistory m_History;
    // Where the history is read from; the Preferences folder's log unless a test sets it.
    QString m_strHistoryPath;

private:
    QAbstractButton* Button(UINT nID) const;
    QListWidget* HistoryList() const;
};

// Draws the history list's records: name in bold, description in dark red, installation and
// status texts, a grey line under each 65-pixel item.
class CUpdateHistoryDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The item data role that holds a record's four fields as a QStringList.
    static constexpr int RecordRole = Qt::UserRole + 1;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
