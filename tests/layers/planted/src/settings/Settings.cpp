#include "FrameSettings.h"
#include "navigation/Preview.h"
