#pragma once

// The Options dialog: a list of page titles with icons on the left, one page at a time beside
// it, OK and Cancel below. Pages are child dialogs the dialog creates; it does not own them.

#include "widgets/ListBoxST.h"

#include "platform/framework/Dialog.h"

#include <QList>
#include <QRect>

#include <functional>

class QAbstractButton;
class QCheckBox;
class QRadioButton;
class QBoxLayout;
class QComboBox;

// The command-name cleaner of the Keyboard and Mouse pages: drops every "&", "." and blank,
// then cuts the text at its first TAB.
QString CleanCommandCaption(const QString& text);

class COptionsPage : public CDialog
{
public:
    explicit COptionsPage(UINT nIDTemplate, DialogTemplateSetup setup = nullptr, QWidget* parent = nullptr);
    ~COptionsPage() override;

    QString m_strTitle;

    // Data exchange: false on reading means the controls hold a value the page cannot take.
    virtual bool DoDataExchange(bool bSaveAndValidate);
    bool UpdateData(bool bSaveAndValidate = true) { return DoDataExchange(bSaveAndValidate); }

    // Inside the Options dialog OK and Cancel only run the page's own steps; the dialog ends
    // itself. Alone, the page ends as a dialog.
    void OnOK() override;
    void OnCancel() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// A page of another folder (a plain widget or a dialog of its own) shown in the dialog: the
// steps are handed in.
class COptionsPageAdapter : public COptionsPage
{
public:
    struct Steps
    {
        std::function<void()> init;
        // Reads the page's controls; false when a value cannot be taken.
        std::function<bool()> read;
        std::function<void()> ok;
        std::function<void()> cancel;
    };
    COptionsPageAdapter(UINT nIDTemplate, QWidget* page, Steps steps);

    QWidget* Page() const { return m_page; }
    BOOL OnInitDialog() override;
    bool DoDataExchange(bool bSaveAndValidate) override;
    void OnOK() override;
    void OnCancel() override;

protected:
    // A page that is a dialog of its own would take Esc as its own cancel and hide itself:
    // Esc inside it cancels the Options dialog instead.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_page;
    Steps m_steps;
};

class COptionsList : public CListBoxST
{
public:
    explicit COptionsList(QWidget* parent = nullptr);
    ~COptionsList() override;
    // The icons of the image list, by resource id, in row order.
    static const QList<UINT>& IconIds();

private:
    QList<QPixmap> m_images;
};

class COptionsDialog : public CDialog
{
public:
    static constexpr UINT IDD = 2000;
    static constexpr int kPageListId = 2004;
    static constexpr int kPageFrameId = 2005;

    explicit COptionsDialog(QWidget* parent = nullptr);
    ~COptionsDialog() override;

    void AddPage(COptionsPage* page) { m_Pages.append(page); }
    void SetStartPage(int index) { m_nStartPage = index; }

    BOOL OnInitDialog() override;
    // Reads every page; a page that cannot be read stays selected and the dialog stays open.
    void OnOK() override;
    // Runs every page's cancel step, reads nothing, and ends with the OK result.
    void OnCancel() override;

    void OnSelChangePageList();
    int SelectedPage() const;
    void SelectPage(int index);

    COptionsList* PageList() const { return m_wndPageList; }
    const QList<COptionsPage*>& Pages() const { return m_Pages; }
    QRect PageRect() const { return m_rcPage; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    COptionsList* m_wndPageList = nullptr;
    QRect m_rcPage;
    QList<COptionsPage*> m_Pages;
    int m_nStartPage = 0;
};

// Small builders for the pages' controls: each carries its id.
namespace optionsui {
QCheckBox* AddCheck(QWidget* parent, QBoxLayout* layout, int id, const QString& text);
QRadioButton* AddRadio(QWidget* parent, QBoxLayout* layout, int id, const QString& text);
QAbstractButton* Button(const QWidget* dialog, int id);
// The index of the checked button among the ids, or -1.
int CheckedIndex(const QWidget* dialog, const QList<int>& ids);
void CheckIndex(const QWidget* dialog, const QList<int>& ids, int index);
// Inserts an item where a sorted drop-down list puts it (letter case ignored, after equal
// texts); its index.
int AddSortedItem(QComboBox* box, const QString& text, int data);
} // namespace optionsui
