#pragma once

#include "platform/Win32Types.h"

#include <QString>

// The string-table text of id with "%1" and "%2" replaced.
QString FormatStringIds(UINT id, const QString& first, const QString& second = {});

// The rate line of a transfer, rate in bytes per millisecond (kilobytes per second):
// "512 Bytes/Sec" below 1, "5.25 KB/Sec" below 10, "125 KB/Sec" from there on.
QString FormatTransferRate(double rate);
// The time left: "59 sec", "2 min", "2 min 5 sec".
QString FormatTimeLeft(quint64 seconds);
// "1.00 MB of 3.00 MB".
QString FormatDoneOfTotal(ULONGLONG done, ULONGLONG total);
// The rate line of the Download Manager window: "Transfer rate: 125 KB/Sec, Estimated time left:
// 2 min 5 sec"; the rate alone while the time left is unknown (seconds below 0).
QString FormatRateAndTimeLeft(double rate, qint64 seconds);

// A downloaded file is opened with the desktop's handler for it, but a program or script is
// never started: its folder is shown instead. False when nothing could be opened.
bool OpenDownloadedFile(const QString& path);
// The file is a program, script or launcher by its name or its content.
bool IsExecutableDownload(const QString& path);
