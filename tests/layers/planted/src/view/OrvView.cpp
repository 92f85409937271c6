#include "OrvView.h"
#include "frame/MainFrame.h"
