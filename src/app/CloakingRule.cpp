#include "CloakingRule.h"

#include "settings/FrameSettings.h"

#include <algorithm>

CCloakingRule::CCloakingRule(FrameSettings& settings, ActivityClock clock, TransparencySetter setTransparency)
    : m_settings(settings)
    , m_clock(std::move(clock))
    , m_setTransparency(std::move(setTransparency))
{
    Stamp();
}

void CCloakingRule::Stamp()
{
    m_stamp = m_clock();
}

bool CCloakingRule::OnIdle(QWidget* window)
{
    // A stored value outside the range the options page allows is clamped here, where it is
    // used: a negative wait would fire at every idle moment.
    const qint64 waitMinutes = std::clamp(m_settings.CloakingWaitValue, 0, kMaximumWaitMinutes);
    const qint64 now = m_clock();
    if (now <= m_stamp + waitMinutes * 60)
        return false;
    m_stamp = now;
    if (!window)
        return true;
    switch (m_settings.CloakingDeviceBI) {
    case 0:
        m_settings.CloakingDeviceEnable = 0;
        m_setTransparency(window, 0);
        break;
    case 1:
        m_settings.CloakingDeviceEnable = 1;
        m_settings.CloakingTransparencyValue = 100;
        m_setTransparency(window, std::clamp(m_settings.CloakingTransparencyValue, 0, 100));
        break;
    default:
        break;
    }
    return true;
}
