#pragma once

// The inactivity ("cloaking") rule: input stamps the time; at idle, once CloakingWaitValue
// minutes have passed without input, CloakingDeviceBI decides whether the main window is made
// opaque, made fully transparent or left alone.

#include "ActivityClock.h"

#include <functional>

class QWidget;
struct FrameSettings;

class CCloakingRule
{
public:
    // Makes the window transparent by a percent (0 opaque, 100 fully transparent).
    using TransparencySetter = std::function<void(QWidget* window, int percent)>;

    CCloakingRule(FrameSettings& settings, ActivityClock clock, TransparencySetter setTransparency);

    // Input or start-up: the activity stamp becomes now.
    void Stamp();
    qint64 GetStamp() const { return m_stamp; }
    // The idle check; window is the main window or null. TRUE when the rule fired.
    bool OnIdle(QWidget* window);

    // CloakingWaitValue is in minutes, 0 to 600 as the options page allows.
    static constexpr int kMaximumWaitMinutes = 600;

private:
    FrameSettings& m_settings;
    ActivityClock m_clock;
    TransparencySetter m_setTransparency;
    qint64 m_stamp = 0;
};
