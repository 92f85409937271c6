/*
 * Both use the defaults; m_bActivateOnFirstShow starts TRUE from its initialiser.
 */
#include "ChildFrame.h"

CChildFrame::CChildFrame() = default;

CChildFrame::~CChildFrame() = default;
