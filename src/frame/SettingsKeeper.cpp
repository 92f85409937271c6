#include "SettingsKeeper.h"

#include <QDebug>

CSettingsKeeper::CSettingsKeeper(QObject* parent)
    : QObject(parent)
{
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
        // Without a held function the timer always writes.
        if (!m_held || !m_held())
            WriteChanged();
    });
}

CSettingsKeeper::~CSettingsKeeper() = default;

void CSettingsKeeper::Start(int intervalMs)
{
    m_timer.start(intervalMs);
}

void CSettingsKeeper::Stop()
{
    m_timer.stop();
}

bool CSettingsKeeper::WriteChanged()
{
    bool written = true;
    for (const std::unique_ptr<Part>& part : m_parts) {
        // Unchanged parts and parts written now are passed over; a failure is reported and the
        // loop goes on, so one failing part does not stop the others.
        if (!part->Changed() || part->Write())
            continue;
        qWarning("Settings: the changed %s could not be written now (tried again at the next change and at the close)",
                 part->name);
        written = false;
    }
    return written;
}
