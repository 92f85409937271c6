/*
 * The Video View search box fills its list with the enabled sites of the active tab's category and
 * keeps currentSite in step with the chosen row. On Enter it builds that site's search address
 * from the typed text and sends the active tab there. A prompt face (image and text) shows until a
 * row is chosen or the box first gets the focus. updateFace settles the face after construction,
 * refills, focus changes and icon changes.
 */
#include "ComboBoxSearchVideo.h"

#include "VideoControls.h"
#include "VideoSearch.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

// Both flags are shared by every box. The Alt flag carries over from one key press to the next,
// and the prompt flag stays set for the rest of the run once the box has had the focus.
BYTE g_VideoSearchAltDown = 0;
BYTE g_VideoSearchPromptDone = 0;

const QString CComboBoxSearchVideo::kPromptText =
    QStringLiteral("Select video site from list and enter keywords to search");

int ActiveVideoCategory()
{
    int category = 0;
    CVideoListHost* host = VideoListHost();
    // A missing tab or an out-of-range category falls back to 0, so callers can index
    // g_VideoCategories without checking.
    if (!host || !host->ActiveTabVideoCategory(&category) || category < 0 || category >= kVideoCategoryCount)
        return 0;
    return category;
}

CComboBoxSearchVideo::CComboBoxSearchVideo(int id)
    : ComboBoxControl(id)
{
    setEditable(true);
    if (QComboBox* combo = comboBox()) {
        combo->setCompleter(nullptr);
        combo->setInsertPolicy(QComboBox::NoInsert);
        // The box takes the focus for its edit field (its focus proxy).
        combo->installEventFilter(this);
        // A refill leaves no row chosen: the face is settled once the refill is done.
        connect(combo, &QComboBox::currentIndexChanged, this, [this](int index) {
            // The face is updated on the next event-loop turn rather than now, because the refill
            // is still adding rows at this point.
            if (index < 0)
                QTimer::singleShot(0, this, [this] { updateFace(); });
        });
    }
    if (QLineEdit* edit = lineEdit())
        edit->installEventFilter(this);
    FillVideoSiteCombo(this, 0);
    if (CountVideoCategories(g_VideoCategories) > 0) {
        setHint(g_VideoCategories[0].strName);
        currentSite = 0;
    } else {
        currentSite = -1;
    }
    openInNewTab = FALSE;
    SelectFirstEnabledSite();
    updateFace();
}

void CComboBoxSearchVideo::SetEngineIcon(int site, int category)
{
    SetVideoEngineIcon(site, category, this);
    updateFace();
}

void CComboBoxSearchVideo::SelectFirstEnabledSite()
{
    const VIDEO_CATEGORY& first = g_VideoCategories[0];
    // When no site is enabled this returns -1, and currentSite keeps whatever the constructor set.
    const qsizetype site = first.arrEnabled.indexOf(true);
    if (site < 0)
        return;
    currentSite = int(site);
    // The list holds only enabled sites: the first enabled one is its first row.
    setCurSel(0);
    // The selection handler is called directly so that the hint, icon and edit text follow the
    // chosen row.
    selectionChanged(0);
}

void CComboBoxSearchVideo::selectionChanged(int index)
{
    if (index < 0)
        return;
    const QString row = string(index);
    const int category = ActiveVideoCategory();
    const VIDEO_CATEGORY& entry = g_VideoCategories[category];
    currentSite = -1;
    // Rows are matched to titles ignoring case. Without a match currentSite stays -1, and the
    // early return below leaves the hint, icon and text unchanged.
    for (int s = 0; s < entry.GetCount(); ++s) {
        if (entry.arrTitles.at(s).compare(row, Qt::CaseInsensitive) == 0) {
            currentSite = s;
            break;
        }
    }
    if (currentSite < 0 || currentSite >= entry.GetCount())
        return;
    const QString title = entry.arrTitles.at(currentSite);
    setHint(title);
    SetEngineIcon(currentSite, category);
    setEditText(title);
    if (CVideoListHost* host = VideoListHost())
        host->SetVideoAddressText(QString());
}

bool CComboBoxSearchVideo::keyPressed(QKeyEvent* event)
{
    openInNewTab = FALSE;
    const int key = event->key();
    if (key == Qt::Key_Alt) {
        g_VideoSearchAltDown = 1;
        return false;
    }
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Alt then Enter sets openInNewTab. Alt, another key, then Enter does not, because every
    // non-Alt key clears the flag.
    if (enter && g_VideoSearchAltDown)
        openInNewTab = TRUE;
    g_VideoSearchAltDown = 0;
    if (!enter)
        return false;
    search();
    return true;
}

void CComboBoxSearchVideo::search()
{
    const int category = ActiveVideoCategory();
    // With no site chosen, the search uses the category's first site.
    if (currentSite < 0)
        currentSite = 0;
    const QString address = VideoSearchAddress(category, currentSite, editText());
    // A category without sites has no address to go to.
    if (address.isEmpty())
        return;
    if (CVideoListHost* host = VideoListHost()) {
        host->SetVideoAddressText(address);
        host->NavigateActiveTab(address);
    }
}

void CComboBoxSearchVideo::dropButtonPressed()
{
    // The list is refilled on each drop so that it follows the active tab's current category.
    if (comboBox())
        FillVideoSiteCombo(this, ActiveVideoCategory());
    ComboBoxControl::dropButtonPressed();
}

bool CComboBoxSearchVideo::eventFilter(QObject* watched, QEvent* event)
{
    // The filter is installed on both the combo and its line edit, so either one taking the focus
    // ends the prompt.
    if (event->type() == QEvent::FocusIn)
        focusGained();
    return ComboBoxControl::eventFilter(watched, event);
}

void CComboBoxSearchVideo::focusGained()
{
    // The text is cleared only when it is the prompt, so keywords the user typed survive a change
    // of focus.
    if (editText().compare(kPromptText, Qt::CaseInsensitive) == 0) {
        setCurSel(0);
        setEditText(QString());
    }
    g_VideoSearchPromptDone = 1;
    updateFace();
}

void CComboBoxSearchVideo::updateFace()
{
    if (curSel() < 0 && !g_VideoSearchPromptDone) {
        // The current icon is saved only when it is not already the prompt image, so repeated
        // calls never overwrite the saved site icon with the prompt image.
        if (editIconId() != kPromptImage) {
            m_faceImage = editIconId();
            setEditIconId(kPromptImage);
        }
        if (editText() != kPromptText)
            setEditText(kPromptText);
    } else if (editIconId() == kPromptImage) {
        setEditIconId(m_faceImage);
    }
}
