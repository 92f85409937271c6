#pragma once
#include "settings/FrameSettings.h"
