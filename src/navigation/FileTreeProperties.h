#pragma once

// The Properties of a folder tree entry: name, location, size, dates, and the address of a
// shortcut file.

#include "platform/framework/Dialog.h"

class CFileProperties : public CDialog
{
public:
    explicit CFileProperties(const QString& path, QWidget* parent = nullptr);
    BOOL OnInitDialog() override;

    // Control ids of the values shown.
    enum { IDC_NAME = 101, IDC_LOCATION, IDC_SIZE, IDC_CREATED, IDC_MODIFIED, IDC_ADDRESS };

private:
    QString m_path;
};
