#pragma once

// The "Search Engine" dialog: edits a copy of one engine (title, keyword, search string).
// OK accepts only a search string with "%s" in it; the engine comes back unticked.

#include "SearchEngines.h"

#include "platform/framework/Dialog.h"

class CSearchDialog : public CDialog
{
public:
    static constexpr UINT IDD = 177;
    static constexpr int kTitleId = 2007;
    static constexpr int kKeywordId = 1022;
    static constexpr int kSearchStringId = 1023;

    explicit CSearchDialog(const ENGINE& engine, QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    ENGINE m_engine;
};
