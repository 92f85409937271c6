#pragma once

#include "platform/Win32Types.h"

#include <QString>

// String ids of the transfers' status and error texts.
enum TransferStringId : UINT {
    IDS_RETRIEVING_FILE = 3,
    IDS_GETTING_FILE_INFO = 49105,
    IDS_ERR_DOWNLOAD = 49107,
    IDS_ERR_CONNECT = 49108,
    IDS_ERR_NO_RESPONSE = 49109,
    IDS_ERR_HTTP_RESPONSE = 49110,
    IDS_ERR_READ = 49111,
    IDS_RETREIVING_FTP_FILE = 49113,
    IDS_SIZE_BYTES = 49118,
    IDS_SIZE_KB = 49119,
    IDS_SIZE_MB = 49121,
    IDS_ERR_OPEN_LOCAL = 49127,
    IDS_ABORTING = 49128,
    IDS_ERR_SEEK_LOCAL = 49129,
    IDS_ERR_OPEN_REMOTE = 49131,
    IDS_ERR_OPEN_LOCAL_FTP = 49134,
};

// The string-table text of id with "%1" replaced by insert.
QString FormatStringId(UINT id, const QString& insert);

// The text of a system error number (errno), for the "%1" of an error text.
QString SystemErrorText(DWORD code);

// The errno left by the last failed file call (EIO when the call left none).
DWORD LastFileError();
