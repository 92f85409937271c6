#include "view/OrvView.h"
