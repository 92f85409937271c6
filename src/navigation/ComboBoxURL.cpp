/*
 * An editable address box whose drop list shows visited sites from the m_sites store. Typing
 * filters that list, and a delegate draws each row as a title over an address. For the active tab,
 * a security label and a favorites star are drawn inside the right end of the edit field. Tab
 * state and commands come from a CAddressBoxHost found through the command bars' frame. Enter,
 * Alt+Enter, Ctrl+Enter and drops end in execute() or a host call. m_bUserEdited, m_bInBox,
 * m_shownText and m_pageAddress together decide whether a newly loaded page address may replace
 * the text, and keyPressed arms m_bAutoComplete, which onEditChanged then consumes.
 */
#include "ComboBoxURL.h"

#include "commands/CommandIds.h"

#include "navigation/AddressBoxRules.h"

#include "platform/framework/StringTable.h"
#include "platform/framework/VirtualKeys.h"
#include "platform/os/DroppedData.h"
#include "platform/os/KnownFolders.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/LiteralText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QTextCharFormat>
#include <QToolTip>

#include <functional>

namespace {

// Resource string ids given to ResString for the site menu rows and the tooltips.
constexpr UINT IDS_CONNECTED_TO = 57100;
constexpr UINT IDS_PRIVACY_REPORT = 57101;
constexpr UINT IDS_SHOW_SITE_LIST = 57102;
constexpr UINT IDS_EDIT_BOOKMARK = 57103;
constexpr UINT IDS_BOOKMARK_PAGE = 57104;
// The tab.phishingState value that switches the label to the phishing text, red fill and warning
// icon, and makes ClickLabel ask about leaving the site.
constexpr int kPhishingFound = 2;
// refreshDecorations appends the same two spaces to a certificate label, so both kinds of
// right-aligned text end equally far from the box's edge.
const char* const kPhishingLabel = "Phishing Website  ";
const QColor kLabelOutline(198, 198, 198);
const QColor kPhishingFill(255, 190, 190);
const QColor kCertificateFill(255, 255, 190);

// Per box class: the execute handler's completion flag.
bool g_addressCompleted = false;
// Each box class returns its own flag through completionFlag, so a Ctrl+Enter completion pending
// in one class is not taken by the other's executeBox.
bool g_videoAddressCompleted = false;

QIcon themeIcon(const char* name)
{
    return QIcon::fromTheme(QString::fromLatin1(name));
}

// One of the parts drawn at the right end of the edit field; a left click runs its action.
class EditDecoration : public QWidget
{
public:
    // A child of the edit field that stays hidden until refreshDecorations shows it;
    // layoutDecorations gives it its place.
    EditDecoration(QWidget* edit, std::function<void()> clicked)
        : QWidget(edit)
        , m_clicked(std::move(clicked))
    {
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }

protected:
    // The accepted left click stays here, so the edit field underneath does not move its cursor;
    // other buttons go on to the default handling.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) {
            event->accept();
            m_clicked();
            return;
        }
        QWidget::mousePressEvent(event);
    }

private:
    std::function<void()> m_clicked;
};

// The favorites star: filled when the tab's address is a favorite.
class FavoriteStar : public EditDecoration
{
public:
    using EditDecoration::EditDecoration;

    void setIcon(const QIcon& icon)
    {
        m_icon = icon;
        update();
    }

protected:
    // The icon fills the whole widget, which layoutDecorations sizes to 16 by 16.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_icon.paint(&painter, rect());
    }

private:
    QIcon m_icon;
};

// The security label: a rounded box with a grey outline, red for a phishing page and yellow for
// a certificate, its icon at the left and its text right-aligned.
class SecurityLabel : public EditDecoration
{
public:
    SecurityLabel(QWidget* edit, std::function<void()> clicked)
        : EditDecoration(edit, std::move(clicked))
    {
        setCursor(Qt::PointingHandCursor);
    }

    void setLook(const QString& text, const QColor& fill, const QIcon& icon)
    {
        m_text = text;
        m_fill = fill;
        m_icon = icon;
        update();
    }
    QString text() const { return m_text; }
    QColor fill() const { return m_fill; }

protected:
    // The half-pixel inset puts the 1-pixel antialiased outline on pixel centres. With the label
    // width textWidth + 36, the widget is textWidth + 33 wide, so right-aligned text leaves 33
    // pixels on the left, where the icon sits from x 6 to 22.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kLabelOutline, 1));
        painter.setBrush(m_fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::black);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
        m_icon.paint(&painter, QRect(6, (height() - 16) / 2, 16, 16));
    }

private:
    QString m_text;
    QColor m_fill;
    QIcon m_icon;
};

// Two-line entries: title above, address below, the typed text bold and underlined in both.
class SiteListDelegate : public QStyledItemDelegate
{
public:
    SiteListDelegate(CComboBoxURL* box, bool drawStar)
        : QStyledItemDelegate(box->comboBox())
        , m_box(box)
        , m_drawStar(drawStar)
    {
    }

    // Every row has the same fixed height; width 0 lets the view stretch the row.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return {0, CComboBoxURL::kItemHeight};
    }

    // A row whose trimmed text is empty gets no background at all. Each row after the first gets a
    // grey line along its top.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QString text = index.data(Qt::DisplayRole).toString().trimmed();
        if (text.isEmpty())
            return;
        const bool selected = option.state & QStyle::State_Selected;
        const bool enabled = option.state & QStyle::State_Enabled;
        const QPalette& palette = option.palette;
        painter->save();
        painter->fillRect(option.rect, !enabled ? palette.button() : selected ? palette.highlight() : palette.base());
        if (index.row() > 0) {
            painter->setPen(QColor(198, 198, 198));
            painter->drawLine(option.rect.topLeft(), option.rect.topRight());
        }
        // 22 pixels on the left leave room for the 16-pixel site icon at +2; 20 on the right leave
        // room for the star at right - 18.
        const QRect area = option.rect.adjusted(22, 2, -20, -2);
        const QString typed = m_box->TypedText();

        QFont addressFont(QStringLiteral("Verdana"));
        addressFont.setPixelSize(13);
        drawRuns(painter, area, Qt::AlignBottom, addressFont, text, TypedMatch(text, typed),
                 selected ? QColor(198, 255, 198) : QColor(51, 102, 51));

        // Only rows that carry a site whose URL matches the row text get a title, an icon and a
        // star. Rows added by LoadTypedUrls carry no site and show the address alone.
        const VisitedSitePtr site = index.data(Qt::UserRole).value<VisitedSitePtr>();
        if (site && site->m_strUrl.compare(text, Qt::CaseInsensitive) == 0) {
            QFont titleFont(QStringLiteral("Verdana"));
            titleFont.setPixelSize(16);
            drawRuns(painter, area, Qt::AlignTop, titleFont, site->m_strDesc, TypedMatch(site->m_strDesc, typed),
                     selected ? Qt::white : Qt::black);
            QIcon icon = site->m_hIcon;
            if (icon.isNull())
                icon = site->m_hIcon = themeIcon("text-html");
            icon.paint(painter, QRect(option.rect.left() + 2, option.rect.top() + 2, 16, 16));
            if (m_drawStar && m_box->IsFavorite(text))
                themeIcon("starred").paint(painter, QRect(option.rect.right() - 18, option.rect.top() + 2, 16, 16));
        }
        painter->restore();
    }

private:
    // Splits the text into before, match and after, draws each in its font, and moves the left
    // edge on by that run's advance. For "example.com" with a match at 0 of length 3, "exa" is
    // bold and underlined and "mple.com" plain. An empty match draws the whole text in the plain
    // font.
    static void drawRuns(QPainter* painter, const QRect& area, Qt::Alignment vertical, const QFont& font,
                         const QString& text, const TextRange& match, const QColor& colour)
    {
        painter->setPen(colour);
        QFont bold = font;
        bold.setWeight(QFont::Bold);
        bold.setUnderline(true);
        const int flags = int(vertical) | Qt::AlignLeft | Qt::TextSingleLine;
        if (match.isEmpty()) {
            painter->setFont(font);
            painter->drawText(area, flags, text);
            return;
        }
        const QString runs[3] = {text.left(match.start), text.mid(match.start, match.length),
                                 text.mid(match.start + match.length)};
        QRect rest = area;
        for (int i = 0; i < 3; ++i) {
            const QFont& runFont = i == 1 ? bold : font;
            painter->setFont(runFont);
            QRect used;
            painter->drawText(rest, flags, runs[i], &used);
            rest.setLeft(rest.left() + QFontMetrics(runFont).horizontalAdvance(runs[i]));
        }
    }

    CComboBoxURL* m_box;
    bool m_drawStar;
};

} // namespace

CComboBoxURL::CComboBoxURL(int id, QObject* parent)
    : ComboBoxControl(id, parent)
{
    // setUp runs here, so the video subclass constructor sees the edit, the decorations and the
    // loaded store in place.
    setUp();
}

CComboBoxURL::~CComboBoxURL() = default;

void CComboBoxURL::setUp()
{
    setEditable(true);
    setEditIconId(kEditIconId);
    setDropDownItemCount(kMaxRows);
    setCaption(QStringLiteral(" "));
    setTooltip(QStringLiteral(" "));
    // The view, the combo box, the edit and both decorations are filtered: the view for key
    // forwarding, the box and edit for focus and tooltips, and the decorations for tooltips.
    comboBox()->setItemDelegate(new SiteListDelegate(this, drawsStar()));
    comboBox()->view()->installEventFilter(this);
    // The drop button belongs to the box, not to its edit field: its tooltip comes from the same rule.
    comboBox()->installEventFilter(this);
    m_hIconStar = themeIcon("starred");
    m_hIconNoStar = themeIcon("non-starred");
    m_hIconCert = themeIcon("security-high");
    m_hIconPhishing = themeIcon("dialog-warning");

    QLineEdit* edit = lineEdit();
    edit->installEventFilter(this);
    m_labelWidget = new SecurityLabel(edit, [this] { ClickLabel(); });
    m_labelWidget->setObjectName(QStringLiteral("securityLabel"));
    m_starWidget = new FavoriteStar(edit, [this] { ClickStar(); });
    m_starWidget->setObjectName(QStringLiteral("favoriteStar"));
    m_starWidget->setCursor(Qt::ArrowCursor);
    for (QWidget* part : {m_labelWidget, m_starWidget})
        part->installEventFilter(this);
    connectEditIcon();
    // Slots run in connection order, so m_bUserEdited is already true when onEditChanged filters.
    // textEdited fires only for user edits, not for setEditText.
    connect(edit, &QLineEdit::textEdited, this, [this] { m_bUserEdited = true; });
    connect(edit, &QLineEdit::textEdited, this, &CComboBoxURL::onEditChanged);

    m_sites.Load();
}

// Returns m_host when set. Otherwise it returns the frame itself or the first direct child that is
// a CAddressBoxHost, and nullptr with no command bars, frame or host. A lookup result is not
// stored.
CAddressBoxHost* CComboBoxURL::Host() const
{
    if (m_host)
        return m_host;
    const orv::toolkit::CommandBars* bars = commandBars();
    QWidget* frame = bars ? bars->frame() : nullptr;
    if (!frame)
        return nullptr;
    if (auto* host = dynamic_cast<CAddressBoxHost*>(frame))
        return host;
    for (QObject* child : frame->children()) {
        if (auto* host = dynamic_cast<CAddressBoxHost*>(child))
            return host;
    }
    return nullptr;
}

// False with no host, or when the host reports no active tab; otherwise the host fills tab.
bool CComboBoxURL::activeTab(AddressBoxTab* tab) const
{
    const CAddressBoxHost* host = Host();
    return host && host->GetActiveTab(tab);
}

// The global bottom-right corner of the edit field, where the bookmark editor and the phishing
// prompt are placed.
QPoint CComboBoxURL::editAnchor() const
{
    const QLineEdit* edit = lineEdit();
    return edit->mapToGlobal(edit->rect().bottomRight());
}

void CComboBoxURL::AddHistoryUrl(const QString& url, const QString& title, const QIcon& icon, const QString& iconFile)
{
    m_sites.AddOrUpdate(url, title, icon, iconFile);
}

void CComboBoxURL::SetHistoryIcon(const QString& url, const QIcon& icon, const QString& iconFile)
{
    m_sites.SetIcon(url, icon, iconFile);
}

int CComboBoxURL::RemoveHistoryUrl(const QString& url)
{
    return m_sites.Remove(url);
}

void CComboBoxURL::SaveHistory()
{
    m_sites.Save();
}

void CComboBoxURL::LoadTypedUrls()
{
    // The rows are the matches of what the user is typing (a page that failed meanwhile asks
    // for this): they stay; the next key or the drop button fills the list anew anyway.
    if (IsUserEditing())
        return;
    // Rows come from ReadTypedUrls without site data, so the delegate draws them as a bare
    // address.
    resetContent();
    for (const QString& url : ReadTypedUrls(259)) {
        if (!url.isEmpty())
            addString(url);
    }
}

void CComboBoxURL::GetFavoritesFolder(QString& path)
{
    path = orv::os::favoritesFolder();
}

// The three lists stay parallel: title i, URL i and file i come from the same shortcut. An empty
// folder path leaves them empty, so no address counts as a favorite.
void CComboBoxURL::RescanFavorites()
{
    m_arrFavTitles.clear();
    m_arrFavUrls.clear();
    m_arrFavFiles.clear();
    QString folder;
    GetFavoritesFolder(folder);
    if (!folder.isEmpty())
        ScanFavorites(folder);
}

// Depth first: this folder's files in name order, then each subfolder. "News.url" gives the title
// "News", its URL is read from the InternetShortcut section and cut to 2048 characters, and the
// file path is kept for editing.
void CComboBoxURL::ScanFavorites(const QString& folder)
{
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    const QDir dir(base);
    // Hidden entries and links are skipped: a link could lead the recursion in a circle.
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name)) {
        const QString name = file.fileName();
        if (name.size() < 4 || !name.right(4).endsWith(QLatin1String(".url"), Qt::CaseInsensitive))
            continue;
        const QString path = base + name;
        m_arrFavTitles.append(name.chopped(4));
        m_arrFavUrls.append(GetPrivateProfileString(QStringLiteral("InternetShortcut"), QStringLiteral("URL"), QString(), path)
                                .left(2048));
        m_arrFavFiles.append(path);
    }
    for (const QFileInfo& sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name))
        ScanFavorites(base + sub.fileName());
}

// A case-insensitive whole-string match against the scanned URLs; both the list delegate and the
// star use it.
bool CComboBoxURL::IsFavorite(const QString& url) const
{
    return m_arrFavUrls.contains(url, Qt::CaseInsensitive);
}

void CComboBoxURL::RepaintComboEdit(CComboBoxURL* box)
{
    if (box)
        box->RepaintEdit();
}

void CComboBoxURL::RepaintEdit()
{
    refreshDecorations();
    lineEdit()->update();
}

// With no active tab, both decorations hide and the label width becomes 0. Otherwise a 100-pixel
// label text makes the control 266 wide and the label 136. The star shows for every active tab.
// Visibility is set before layoutDecorations, which reads it.
void CComboBoxURL::refreshDecorations()
{
    auto* label = static_cast<SecurityLabel*>(m_labelWidget);
    AddressBoxTab tab;
    if (!activeTab(&tab)) {
        label->setLook({}, {}, {});
        label->hide();
        m_starWidget->hide();
        m_nLabelWidth = 0;
        layoutDecorations();
        return;
    }
    const bool phishing = tab.phishingState == kPhishingFound;
    const QString text = phishing ? QString::fromLatin1(kPhishingLabel) : tab.securityLabel;
    const QFontMetrics metrics(lineEdit()->font());
    const int textWidth = text.isEmpty() ? 0 : metrics.horizontalAdvance(text);
    setWidth(textWidth + 166);
    m_nLabelWidth = text.isEmpty() ? 0 : textWidth + 36;
    if (text.isEmpty()) {
        label->setLook({}, {}, {});
        label->hide();
    } else {
        label->setFont(lineEdit()->font());
        label->setLook(phishing ? text : text + QStringLiteral("  "), phishing ? kPhishingFill : kCertificateFill,
                       phishing ? m_hIconPhishing : m_hIconCert);
        label->show();
    }
    m_bFavorite = IsFavorite(tab.url);
    static_cast<FavoriteStar*>(m_starWidget)->setIcon(m_bFavorite ? m_hIconStar : m_hIconNoStar);
    m_starWidget->show();
    layoutDecorations();
}

// With an edit width of 400 and l 136, the label runs from x 266 for 133 pixels, the star sits at
// 248, and the text's right margin is 156, so typing stops before the star. With the star hidden
// the margin is 0. isVisibleTo gives the right answer even while the toolbar itself is hidden.
void CComboBoxURL::layoutDecorations()
{
    QLineEdit* edit = lineEdit();
    const int right = edit->width();
    const int height = edit->height();
    const int l = m_nLabelWidth;
    const bool shown = m_starWidget->isVisibleTo(edit);
    if (m_labelWidget->isVisibleTo(edit))
        m_labelWidget->setGeometry(right - l + 2, 0, qMax(l - 3, 0), height);
    m_starWidget->setGeometry(l > 0 ? right - l - 16 : right - 20, (height - 16) / 2, 16, 16);
    QMargins margins = edit->textMargins();
    margins.setRight(shown ? l + 20 : 0);
    edit->setTextMargins(margins);
}

QString CComboBoxURL::LabelText() const
{
    return static_cast<const SecurityLabel*>(m_labelWidget)->text();
}

QColor CComboBoxURL::LabelColour() const
{
    return static_cast<const SecurityLabel*>(m_labelWidget)->fill();
}

// x is in combo box coordinates and zones are tried from the right. With width 400 and l 136:
// above 384, or from the style's arrow on, gives the site-list text; 249 to 384 the security
// detail; 228 to 247 the bookmark text when the star is drawn; 1 to 31 the address. With l 0 the
// detail zone is empty.
QString CComboBoxURL::TooltipAt(int x) const
{
    AddressBoxTab tab;
    if (!activeTab(&tab))
        return {};
    const QComboBox* box = comboBox();
    const int right = box->width();
    const int l = m_nLabelWidth;
    // The drop button as the style draws it; it may be wider than the rule's 16 pixels.
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = true;
    const QRect button = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, box);
    if (x > right - 16 || (!button.isEmpty() && x >= button.left()))
        return ResString(IDS_SHOW_SITE_LIST);
    if (x > right - l - 16)
        return tab.securityDetail;
    if (drawsStar() && x > right - l - 37 && x < right - l - 16)
        return ResString(m_bFavorite ? IDS_EDIT_BOOKMARK : IDS_BOOKMARK_PAGE);
    if (x > 0 && x < 32)
        return tab.url;
    return {};
}

// connectEditIcon runs again once the toolkit has attached the control; UniqueConnection keeps an
// action already connected from firing ClickSiteIcon twice.
void CComboBoxURL::attached()
{
    ComboBoxControl::attached();
    connectEditIcon();
}

void CComboBoxURL::connectEditIcon()
{
    // The site icon is the toolkit's edit icon (the image the frame sets on 32777); a click on
    // it opens the site menu.
    for (QAction* action : lineEdit()->actions())
        connect(action, &QAction::triggered, this, &CComboBoxURL::ClickSiteIcon, Qt::UniqueConnection);
}

// m_bAutoComplete is cleared so no filtering follows the refill. Each row carries its site for the
// delegate, and the visible count is capped at kMaxRows.
void CComboBoxURL::refillFromStore()
{
    m_bAutoComplete = false;
    resetContent();
    for (int i = 0; i < m_sites.GetCount(); ++i) {
        const VisitedSitePtr site = m_sites.GetAt(i);
        addString(site->m_strUrl, QVariant::fromValue(site));
    }
    setDropDownItemCount(qMin(m_sites.GetCount(), kMaxRows));
}

void CComboBoxURL::showAddress(const QString& address)
{
    QLineEdit* edit = lineEdit();
    // The text counts as waiting for input when the focused field has all of it selected; the new
    // address is then selected again, so the next key replaces it.
    const bool waiting = edit->hasFocus() && edit->selectedText() == edit->text();
    m_pageAddress = address;
    m_shownText = address;
    m_bUserEdited = false;
    setEditText(address);
    if (waiting)
        edit->selectAll();
}

// Typing the original address back ends editing: e.g. delete a character and retype it, and a new
// page address may replace the text again.
bool CComboBoxURL::IsUserEditing() const
{
    return m_bInBox && m_bUserEdited && editText() != m_shownText;
}

// Like IsUserEditing but without needing focus, so typing can be carried off and put back through
// RestoreTyping.
QString CComboBoxURL::UnenteredText() const
{
    return m_bUserEdited && editText() != m_shownText ? editText() : QString();
}

// While the user edits, the address is only remembered; leaving the box unchanged or Esc brings it
// back.
void CComboBoxURL::ShowPageAddress(const QString& address)
{
    if (IsUserEditing()) {
        m_pageAddress = address;
        return;
    }
    showAddress(address);
}

void CComboBoxURL::ShowChosenAddress(const QString& address)
{
    showAddress(address);
}

// Like ShowPageAddress, except the whole text is selected whenever the field has focus.
void CComboBoxURL::ShowAddressAgain(const QString& address)
{
    if (IsUserEditing()) {
        m_pageAddress = address;
        return;
    }
    showAddress(address);
    if (lineEdit()->hasFocus())
        lineEdit()->selectAll();
}

// Marked as edited, so the next page address does not overwrite the restored text.
void CComboBoxURL::RestoreTyping(const QString& text)
{
    if (text.isEmpty() || text == editText())
        return;
    setEditText(text);
    m_bUserEdited = true;
}

void CComboBoxURL::watchTyping(QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        m_bInBox = true;
        return;
    }
    if (event->type() != QEvent::FocusOut)
        return;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // Focus lost to a popup, such as the drop list or a menu, or to another window does not count
    // as leaving the box.
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
        return;
    m_bInBox = false;
    // Left as it was: the tab's address comes back. Changed, the text stays until the next page.
    if (m_bUserEdited && editText() == m_shownText)
        showAddress(m_pageAddress);
}

void CComboBoxURL::dropButtonPressed()
{
    // Each press shows the whole store, not the last filtered matches.
    refillFromStore();
    // An empty store opens nothing.
    if (m_sites.GetCount() == 0)
        return;
    AddressBoxTab tab;
    if (activeTab(&tab))
        notify(orv::toolkit::NotifyDropButton);
    showDropDown(true);
}

void CComboBoxURL::onEditChanged(const QString& text)
{
    // Runs only after keyPressed armed the flag, and disarms it so one edit filters once.
    if (!m_bAutoComplete)
        return;
    if (CAddressBoxHost* host = Host())
        host->ClearNavigationError();
    m_strTyped = text;
    m_bAutoComplete = false;
    const QList<VisitedSitePtr> matches = FilterSites(m_sites, m_strTyped);
    const int cursor = lineEdit()->cursorPosition();
    // The list is closed before its rows change and reopened after. setEditText and the saved
    // cursor put back the typed text and position. setCurSel(-1) keeps any row from replacing the
    // text.
    if (isDroppedDown())
        showDropDown(false);
    resetContent();
    for (const VisitedSitePtr& site : matches)
        addString(site->m_strUrl, QVariant::fromValue(site));
    setCurSel(-1);
    setEditText(m_strTyped);
    lineEdit()->setCursorPosition(cursor);
    // With 20 matches the list opens with min(20, kMaxRows) visible rows; with none it stays
    // closed.
    if (!matches.isEmpty()) {
        setDropDownItemCount(qMin(int(matches.size()), kMaxRows));
        showDropDown(true);
    } else {
        setDropDownItemCount(0);
        showDropDown(false);
    }
}

bool CComboBoxURL::keyPressed(QKeyEvent* event)
{
    // Every key arms filtering for the edit it may cause. Moving through an open list disarms it,
    // so stepping through rows does not refilter.
    m_bAutoComplete = true;
    const int key = event->key();
    const bool alt = event->modifiers() & Qt::AltModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (isDroppedDown() && !alt
        && (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Up || key == Qt::Key_Down))
        m_bAutoComplete = false;
    // F4 is consumed even when the list is already open.
    if (key == Qt::Key_F4) {
        m_bAutoComplete = false;
        if (!isDroppedDown())
            dropButtonPressed();
        return true;
    }

    const UINT virtualKey = VirtualKeyFromQtKey(key, event->modifiers());
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    switch (AddressKeyOf(alt, ctrl, virtualKey)) {
    case AddressKeyCombination::AltD:
        m_bAutoComplete = false;
        lineEdit()->selectAll();
        lineEdit()->setFocus();
        return true;
    case AddressKeyCombination::AltEnter:
        // The address opens in a new tab only; the current tab keeps its page.
        if (CAddressBoxHost* host = Host())
            host->OpenInNewTab(editText());
        return true;
    case AddressKeyCombination::CtrlEnter:
        // Only a bare word is completed; an address opens as Enter opens it.
        if (!IsBareWord(editText().trimmed()))
            break;
        setEditText(CompleteDotCom(editText().trimmed()));
        lineEdit()->setSelection(0, 10);
        lineEdit()->setFocus();
        m_bAutoComplete = true;
        // The flag makes executeBox take its completion branch: execute, then refocus, without
        // refreshing the frame.
        completionFlag() = true;
        executeBox();
        return true;
    // A non-bare word with Ctrl+Enter also falls through here to the plain Enter path.
    case AddressKeyCombination::None:
        break;
    }
    if (enter) {
        executeBox();
        return true;
    }
    // Esc gives up the typing: the tab's address comes back, selected.
    if (key == Qt::Key_Escape && !isDroppedDown() && (m_bUserEdited || editText() != m_pageAddress)) {
        m_bAutoComplete = false;
        showAddress(m_pageAddress);
        lineEdit()->selectAll();
        return true;
    }
    return false;
}

// The plain path clears the typed text and disarms filtering before executing, then asks the host
// to refresh the frame.
void CComboBoxURL::executeBox()
{
    if (completionFlag()) {
        completionFlag() = false;
        execute();
        lineEdit()->setFocus();
        return;
    }
    m_bAutoComplete = false;
    m_strTyped.clear();
    execute();
    if (CAddressBoxHost* host = Host())
        host->RefreshFrame();
}

// Any address, file or text is accepted; dropped decides what happens to it.
bool CComboBoxURL::canTakeDrop(const QMimeData* data) const
{
    const orv::os::DroppedData dropped = orv::os::ReadDrop(data);
    return !dropped.addresses.isEmpty() || !dropped.files.isEmpty() || !dropped.text.isEmpty();
}

void CComboBoxURL::dropped(const QMimeData* data)
{
    const orv::os::DroppedData dropped = orv::os::ReadDrop(data);
    const QString address = !dropped.addresses.isEmpty() ? dropped.addresses.first().toString()
                            : !dropped.files.isEmpty()   ? QUrl::fromLocalFile(dropped.files.first()).toString()
                                                         : QString();
    m_bAutoComplete = false;
    m_strTyped.clear();
    if (address.isEmpty()) {
        ComboBoxControl::dropped(data);
        m_bUserEdited = true;
        return;
    }
    // As the address typed and entered.
    setEditText(address);
    m_bUserEdited = true;
    execute();
}

void CComboBoxURL::selectionChanged(int)
{
    // The typed text is dropped, so the chosen row is not filtered again.
    m_bAutoComplete = false;
    m_strTyped.clear();
    // The user's choice of an entry is theirs as typing is.
    m_bUserEdited = true;
}

bool CComboBoxURL::eventFilter(QObject* watched, QEvent* event)
{
    // While the list is open, typing still goes to the edit field.
    // The event type is checked first: while the box is torn down its children still send
    // events, and the box is no longer a combo box then.
    if (event->type() == QEvent::KeyPress && watched == comboBox()->view()) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool navigation = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down
                                || key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown
                                || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter
                                || key->key() == Qt::Key_Escape || key->key() == Qt::Key_F4;
        // A new event carrying the same key, modifiers and text is sent to the edit, and the
        // original is consumed.
        if (!navigation) {
            QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
            QApplication::sendEvent(lineEdit(), &copy);
            return true;
        }
    }
    if (watched == comboBox() || watched == lineEdit())
        watchTyping(event);
    const bool decoration = watched == m_labelWidget || watched == m_starWidget;
    if (event->type() == QEvent::ToolTip && (watched == lineEdit() || watched == comboBox() || decoration)) {
        auto* help = static_cast<QHelpEvent*>(event);
        auto* widget = static_cast<QWidget*>(watched);
        // TooltipAt measures from the combo box width, so points in the edit or a decoration are
        // mapped into box coordinates first.
        const QPoint at = widget == comboBox() ? help->pos() : widget->mapTo(comboBox(), help->pos());
        const QString tip = TooltipAt(at.x());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), orv::toolkit::literalTip(tip), widget);
        // The event is consumed even with no text, so the default tooltip never shows.
        return true;
    }
    if (event->type() == QEvent::Resize && watched == lineEdit())
        layoutDecorations();
    return ComboBoxControl::eventFilter(watched, event);
}

void CComboBoxURL::ClickSiteIcon()
{
    // The store is refilled first. Only the first stored site matching the tab's URL with a
    // non-empty title opens the menu.
    refillFromStore();
    AddressBoxTab tab;
    if (!activeTab(&tab))
        return;
    VisitedSitePtr found;
    for (int i = 0; i < m_sites.GetCount(); ++i) {
        const VisitedSitePtr site = m_sites.GetAt(i);
        if (site->m_strUrl.compare(tab.url, Qt::CaseInsensitive) == 0 && !site->m_strDesc.isEmpty()) {
            found = site;
            break;
        }
    }
    if (!found)
        return;
    QMenu menu(lineEdit());
    menu.addAction(ResString(IDS_CONNECTED_TO))->setEnabled(false);
    // The site's title as the page gave it.
    menu.addAction(orv::toolkit::literalCaption(found->m_strDesc))->setEnabled(false);
    menu.addSeparator();
    QAction* report = menu.addAction(ResString(IDS_PRIVACY_REPORT));
    // The menu opens 50 pixels left of the edit field, at half its height.
    const QPoint at = lineEdit()->mapToGlobal(QPoint(-50, lineEdit()->height() / 2));
    if (menu.exec(at) == report) {
        if (CAddressBoxHost* host = Host())
            host->RunCommand(ID_PRIVACY_REPORT);
    }
}

// For a favorite, the first shortcut matching the tab's URL supplies its file, the name of the
// folder holding it and its title. After either action, the favorites are rescanned and the star
// redrawn.
void CComboBoxURL::ClickStar()
{
    refillFromStore();
    AddressBoxTab tab;
    CAddressBoxHost* host = Host();
    if (!activeTab(&tab) || tab.navigationError)
        return;
    if (m_bFavorite) {
        QString file, folderName, title;
        for (int i = 0; i < m_arrFavUrls.size(); ++i) {
            if (m_arrFavUrls[i].compare(tab.url, Qt::CaseInsensitive) == 0) {
                file = m_arrFavFiles[i];
                folderName = QFileInfo(QFileInfo(file).absolutePath()).fileName();
                title = m_arrFavTitles[i];
                break;
            }
        }
        host->EditBookmark(file, folderName, title, editAnchor());
    } else {
        host->AddToFavorites();
    }
    RescanFavorites();
    RepaintEdit();
    notify(orv::toolkit::NotifyDrag);
}

// A phishing page asks first and stops using the site only on yes; any other page shows its
// security information.
void CComboBoxURL::ClickLabel()
{
    refillFromStore();
    AddressBoxTab tab;
    CAddressBoxHost* host = Host();
    if (!activeTab(&tab) || tab.navigationError)
        return;
    if (tab.phishingState == kPhishingFound) {
        if (host->AskStopUsingPhishingSite(editAnchor()))
            host->StopUsingPhishingSite();
    } else {
        host->ShowSecurityInformation();
    }
}

// The base class's completion flag; the video class returns its own.
bool& CComboBoxURL::completionFlag()
{
    return g_addressCompleted;
}

CComboBoxURLVideo::CComboBoxURLVideo(int id, QObject* parent)
    : CComboBoxURL(id, parent)
{
    // The delegate without the star replaces the one setUp installed. textChanged also fires for
    // programmatic text, so every shown address gets highlighted.
    comboBox()->setItemDelegate(new SiteListDelegate(this, false));
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] { HighlightHost(); });
}

bool& CComboBoxURLVideo::completionFlag()
{
    return g_videoAddressCompleted;
}

// Neither decoration is ever shown here. The label width is still kept, since TooltipAt and the
// star position read it, and it is 0 for a phishing page.
void CComboBoxURLVideo::refreshDecorations()
{
    AddressBoxTab tab;
    m_labelWidget->hide();
    m_starWidget->hide();
    if (!activeTab(&tab)) {
        m_nLabelWidth = 0;
    } else {
        m_nLabelWidth = !tab.securityLabel.isEmpty() && tab.phishingState != kPhishingFound
                            ? lineEdit()->fontMetrics().horizontalAdvance(tab.securityLabel) + 36
                            : 0;
    }
    layoutDecorations();
    HighlightHost();
}

void CComboBoxURLVideo::HighlightHost()
{
    // Colours go in as formats of the field's text layout; the text itself is unchanged.
    const QString text = editText();
    const TextRange range = VideoHostHighlight(text);
    QList<QInputMethodEvent::Attribute> attributes;
    if (!range.isEmpty()) {
        QTextCharFormat grey;
        grey.setForeground(QColor(128, 128, 128));
        QTextCharFormat black;
        black.setForeground(Qt::black);
        // Format starts are relative to the cursor. With a 23-character text, the cursor at its
        // end and a host range at 8 of length 13, grey starts at -23, which is 0, and black at
        // -15, which is 8. An empty range sends no formats and clears earlier colours.
        attributes << QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat, -lineEdit()->cursorPosition(),
                                                   int(text.size()), grey)
                   << QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat,
                                                   range.start - lineEdit()->cursorPosition(), range.length, black);
    }
    QInputMethodEvent event(QString(), attributes);
    QCoreApplication::sendEvent(lineEdit(), &event);
}
