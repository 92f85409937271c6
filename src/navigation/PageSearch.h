#pragma once

// The "Search Engines" options page: the engines in a report (tick, icon, title, keyword, web
// address), with Up, Down, Add, Remove and Edit acting on g_SearchEngines at once. Cancel puts
// back the list as it was when the page opened; the page never writes the file.

#include "SearchEngines.h"

#include "platform/framework/Dialog.h"

#include <QList>
#include <QTreeWidgetItem>

class QTreeWidget;

// A report row's check-box item: its ticked state.
class CRecordItemCheckMIS
{
public:
    explicit CRecordItemCheckMIS(bool checked) : m_checked(checked) {}
    bool IsChecked() const { return m_checked; }

private:
    bool m_checked;
};

// A report row's icon item: an image of the report's image list.
class CRecordItemIconMIS
{
public:
    explicit CRecordItemIconMIS(int image) : m_image(image) {}
    int GetIconIndex() const { return m_image; }

private:
    int m_image;
};

// One report row: a check-box item, an icon item, text items and the tag (the index of the
// engine it shows).
class CSearchKRecord : public QTreeWidgetItem
{
public:
    CSearchKRecord(bool checked, int icon, const QString& first, const QString& second, const QString& third, int tag);
    CSearchKRecord(const QString& text, int tag);

    int Tag() const { return m_tag; }
    bool IsChecked() const;
    int IconIndex() const { return m_icon.GetIconIndex(); }

private:
    CRecordItemCheckMIS m_check;
    CRecordItemIconMIS m_icon;
    int m_tag;
};

class CPageSearch : public CDialog
{
public:
    static constexpr UINT IDD = 176;
    static constexpr int kReportId = 50081;
    static constexpr int kUpId = 1018;
    static constexpr int kDownId = 2012;
    static constexpr int kAddId = 1017;
    static constexpr int kRemoveId = 2011;
    static constexpr int kEditId = 1021;

    explicit CPageSearch(QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void RefreshList();
    void ApplyChecks();

    void OnAdd();
    void OnEdit();
    void OnRemove();
    void OnUp();
    void OnDown();

    QTreeWidget* Report() const { return m_pReport; }

private:
    CSearchKRecord* selectedRecord() const;
    void selectRow(int row);

    QList<ENGINE> m_backup;
    QTreeWidget* m_pReport = nullptr;
};
