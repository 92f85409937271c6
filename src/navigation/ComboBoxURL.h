#pragma once

// The address box of the navigation toolbar (32776) and its Video View twin (57579): an edit
// field with the last-visited sites as a two-line drop-down list, auto-complete while typing,
// key shortcuts, and the tab's site icon, favorites star and security label around the field.

#include "navigation/LastVisitedSites.h"

#include "platform/toolkit/ComboBoxControl.h"

#include <QColor>
#include <QIcon>
#include <QPoint>
#include <QPointer>
#include <QStringList>

class QAction;
class QEvent;
class QKeyEvent;

// What the frame tells the boxes about its active tab.
struct AddressBoxTab
{
    QString url;
    QIcon siteIcon;
    int phishingState = 0;  // 2: the page was found to be phishing
    QString securityLabel;  // the view's certificate label, empty for none
    QString securityDetail; // the label's tooltip
    bool navigationError = false;
};

// The frame's side of the boxes. A frame (the bars' main window) implementing it, or a child
// object of the frame that does, is found without being set; SetHost overrides that.
class CAddressBoxHost
{
public:
    virtual ~CAddressBoxHost() = default;
    // False without an active tab.
    virtual bool GetActiveTab(AddressBoxTab* tab) const = 0;
    // Typing clears the active view's navigation-error flag.
    virtual void ClearNavigationError() = 0;
    // Alt+Enter: a new tab that opens the address; both boxes then show it.
    virtual void OpenInNewTab(const QString& url) = 0;
    virtual void RefreshFrame() = 0;
    // A click on the label of a page that is not phishing.
    virtual void ShowSecurityInformation() = 0;
    // The Safety Filter popup at the anchor; true when the user chose "Stop Using".
    virtual bool AskStopUsingPhishingSite(const QPoint& anchor) = 0;
    // Phishing state 1 and the tab's home page.
    virtual void StopUsingPhishingSite() = 0;
    // The view's Add to Favorites command.
    virtual void AddToFavorites() = 0;
    // The bookmark popup for a favorite (empty texts when none matches).
    virtual void EditBookmark(const QString& urlFile, const QString& folderName, const QString& title,
                              const QPoint& anchor) = 0;
    // A command of the frame (Privacy Report from the site menu).
    virtual void RunCommand(int commandId) = 0;
};

class CComboBoxURL : public orv::toolkit::ComboBoxControl
{
    Q_OBJECT
public:
    static constexpr int kCommandId = 32776;
    static constexpr int kEditIconId = 32777;
    static constexpr int kItemHeight = 35;
    static constexpr int kMaxRows = 20;

    explicit CComboBoxURL(int id = kCommandId, QObject* parent = nullptr);
    ~CComboBoxURL() override;

    void SetHost(CAddressBoxHost* host) { m_host = host; }
    CAddressBoxHost* Host() const;

    void AddHistoryUrl(const QString& url, const QString& title, const QIcon& icon, const QString& iconFile);
    // The site icon of a listed address, known after its page was added.
    void SetHistoryIcon(const QString& url, const QIcon& icon, const QString& iconFile);
    int RemoveHistoryUrl(const QString& url);
    void SaveHistory();
    // Empties the list and fills it with the system browser's typed addresses; not while the
    // user is typing in the box, whose list shows the matches of the typing.
    void LoadTypedUrls();

    void RescanFavorites();
    void ScanFavorites(const QString& folder);
    bool IsFavorite(const QString& url) const;
    static void GetFavoritesFolder(QString& path);

    // The active tab's address, whatever brought it (the page moved on, ended without a
    // document, failed, went back). While the user is typing in the box the typing stays and
    // the address waits: Esc, or leaving the box unchanged, shows it. Still waiting in the box
    // with all of it selected, the new text is selected too, so typing replaces it.
    void ShowPageAddress(const QString& address);
    // The same for the user's own choice elsewhere (a tab chosen, an address entered, a
    // command's page): it replaces anything typed and not entered.
    void ShowChosenAddress(const QString& address);
    // The tab's address again after the address entered brought no page (the server had
    // nothing to show, the load was stopped): in the box, with nothing typed since, it is
    // selected, so that what the user types next replaces it as after any page.
    void ShowAddressAgain(const QString& address);
    // Text typed and not entered, which the box gave up while hidden (full screen) to the
    // tab's next address, comes back as typing; Esc shows the tab's address again.
    void RestoreTyping(const QString& text);
    // The text the user typed and did not enter, empty while the box shows the tab's address.
    QString UnenteredText() const;
    // The user changed the text from the address shown and is still in the box.
    bool IsUserEditing() const;

    // Draws icon, star and label again from the active tab.
    static void RepaintComboEdit(CComboBoxURL* box);
    void RepaintEdit();

    CLastVisitedSites& Sites() { return m_sites; }
    QString TypedText() const { return m_strTyped; }
    bool IsAutoComplete() const { return m_bAutoComplete; }
    int LabelWidth() const { return m_nLabelWidth; }
    // The security label as drawn: its text, its fill (invalid without a label) and its window.
    QString LabelText() const;
    QColor LabelColour() const;
    QWidget* LabelWidget() const { return m_labelWidget; }
    bool IsFavoriteShown() const { return m_bFavorite; }
    // The tooltip for a point of the control, as the mouse-move handler sets it.
    QString TooltipAt(int x) const;

    // Clicks on the parts around the edit field.
    virtual void ClickSiteIcon();
    virtual void ClickStar();
    virtual void ClickLabel();

protected:
    void dropButtonPressed() override;
    bool keyPressed(QKeyEvent* event) override;
    // A link or a picture dropped on the box opens its web address in the tab (a file of the
    // disk its own); text replaces the box's text, for the user to enter. Nothing dropped is
    // ever added to the text there.
    bool canTakeDrop(const QMimeData* data) const override;
    void dropped(const QMimeData* data) override;
    void selectionChanged(int index) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void attached() override;
    void connectEditIcon();
    // Places the star and the label at the right end of the edit field and keeps the text clear
    // of them.
    void layoutDecorations();

    // The list refill that starts every click.
    void refillFromStore();
    virtual void refreshDecorations();
    virtual bool drawsStar() const { return true; }
    void onEditChanged(const QString& text);
    void executeBox();
    bool activeTab(AddressBoxTab* tab) const;
    QPoint editAnchor() const;

    CLastVisitedSites m_sites;
    QStringList m_arrFavTitles;
    QStringList m_arrFavUrls;
    QStringList m_arrFavFiles;
    QIcon m_hIconStar;
    QIcon m_hIconNoStar;
    QIcon m_hIconCert;
    QIcon m_hIconPhishing;
    bool m_bFavorite = false;
    int m_nLabelWidth = 0;
    bool m_bAutoComplete = false;
    QString m_strTyped;

    // The completion flag of the key-down hook; one per box class.
    virtual bool& completionFlag();

    QWidget* m_starWidget = nullptr;
    QWidget* m_labelWidget = nullptr;

private:
    void setUp();
    void watchTyping(QEvent* event);
    // The one writer of the tab's address into the field.
    void showAddress(const QString& address);
    CAddressBoxHost* m_host = nullptr;
    // The tab's address as the frame last gave it, and the address the box last showed (what
    // the user's changes are measured against).
    QString m_pageAddress;
    QString m_shownText;
    bool m_bUserEdited = false;
    // The keyboard is in the box (its own list or another window taking it meanwhile counts).
    bool m_bInBox = false;
};

class CComboBoxURLVideo : public CComboBoxURL
{
    Q_OBJECT
public:
    static constexpr int kCommandId = 57579;
    explicit CComboBoxURLVideo(int id = kCommandId, QObject* parent = nullptr);

    void ClickSiteIcon() override {}
    void ClickStar() override {}
    void ClickLabel() override {}
    // Colours the host part of the edit text black and the rest grey.
    void HighlightHost();

protected:
    void refreshDecorations() override;
    bool drawsStar() const override { return false; }
    bool& completionFlag() override;
};
