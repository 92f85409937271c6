#include "MainFrame.h"

#include "settings/FrameSettings.h"
#include "HandOverListener.h"
#include "process/SingleInstance.h"
#include "tabs/TabOpening.h"

#include "platform/os/SharedMemoryBlock.h"
#include "platform/profile/PrivateProfile.h"

namespace {
constexpr DWORD kShortcutUrlLength = 2048;
}

LRESULT CMainFrame::OnOpenForwarded(WPARAM, LPARAM)
{
    // Seen before the block is read, so that what is read is the offer's argument.
    handover::HandOverOffer offer;
    QString text;
    {
        // Only a block a sender holds: a late request whose sender gave up finds none and
        // opens nothing.
        orv::os::SharedMemoryBlock block(handover::kSharedBlockName);
        if (!block.open())
            return 0;
        text = handover::ReadHandOverBlock(block.constData(), block.size());
    }
    // Checked after the read: a sender still waiting holds the mutex, so what was read is its own.
    if (m_pHandOverListener && !m_pHandOverListener->SenderWaiting())
        return 0;
    // Taken before it is opened, however long that takes: a sender whose wait runs out meanwhile
    // leaves it to this window instead of opening it again in its own.
    if (!offer.Take())
        return 0;
    if (text.right(4).compare(QLatin1String(".url"), Qt::CaseInsensitive) == 0) {
        QString address;
        GetPrivateProfileString(QStringLiteral("InternetShortcut"), QStringLiteral("URL"), QString(), &address,
                                kShortcutUrlLength, text);
        text = address;
    }
    OpenUrlInTab(g_Settings.OpenLinks == 2 ? TRUE : FALSE, text, FALSE, FALSE, g_Settings.AlwaysSwitch2NewTab);
    return 1;
}

void CMainFrame::StartHandOverListener()
{
    if (!m_pHandOverListener)
        m_pHandOverListener = new CHandOverListener(this);
    m_pHandOverListener->Listen();
}

void CMainFrame::StopHandOverListener()
{
    delete m_pHandOverListener;
    m_pHandOverListener = nullptr;
}
