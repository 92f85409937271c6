#pragma once

#include "platform/framework/Dialog.h"

#include <QString>

// "File Download": asks whether a download is opened or saved, with its name, server and size.
class CDlgOpenSave : public CDialog
{
public:
    enum { IDD = 57034 };

    CDlgOpenSave(const QString& url, const QString& name, const QString& size, QWidget* parent = nullptr);

    BOOL OnInitDialog() override;

    // The name a file of this address is saved under (its path's last segment); empty when the
    // address has no "/" or "\".
    static QString NameFromAddressTail(const QString& url);

    QString m_strUrl;
    QString m_strName;
    QString m_strSize;
    bool m_bSave = false;
    bool m_bExe = false;

private:
    void OnSave();
    void ShowElided(int id, const QString& text);
};
