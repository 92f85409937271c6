#include "OrvView.h"

COrvView::COrvView() = default;

COrvView::~COrvView() = default;

void COrvView::ReadViewSettings()
{
}

void COrvView::WriteViewSettings()
{
}

void COrvView::Navigate2(const QString& address)
{
    m_strLastNavigation = address;
}

void COrvView::GoHome()
{
    m_bWentHome = true;
}
