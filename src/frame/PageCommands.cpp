/*
 * Pure helpers behind the frame's page commands: text-size steps, zoom values and the zoom menu's
 * checked entry, the mail link, the desktop shortcut's path and text, and the Save as Image target
 * name. The print and save dialogs are reached through replaceable functions. When no function is
 * set, the real Qt dialog runs over the main window; tests can set one to answer in its place.
 */
#include "PageCommands.h"

#include "platform/framework/WinApp.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>

namespace pagecommands {

namespace {

// Order matters: the filter index used by the dialog and by MimeForFilter and SaveImageTarget is
// this position plus one, so 1 is JPEG and 5 is TIFF.
const char* const kSaveFilters[] = {
    "JPEG File Interchange Format (*.jpg *.jpeg)", "Portable Network Graphics (*.png)", "Windows Bitmap (*.bmp)",
    "Graphics Interchange Format (*.gif)", "Tag Image File Format (*.tif *.tiff)",
};

// Function-local static, so it is built on first use; an empty function means the real dialog
// runs.
std::function<bool(QPrinter&)>& printDialog()
{
    static std::function<bool(QPrinter&)> function;
    return function;
}

// Same as printDialog: empty until SetSaveImageDialogFunction stores one.
std::function<QString(const QString&, const QString&, int&)>& saveDialog()
{
    static std::function<QString(const QString&, const QString&, int&)> function;
    return function;
}

} // namespace

int StepToPercent(int step)
{
    static const int percents[] = {50, 75, 100, 150, 200};
    // Example: step 3 gives 150; step 7 is outside the table and comes back as 7.
    return step >= 0 && step <= 4 ? percents[step] : step;
}

int PercentToStep(int percent)
{
    // The clamp maps anything under 50 to step 0 and anything over 200 to step 4; 125 shares step
    // 3 with 150, and an in-range value such as 110 falls to the default, step 2.
    switch (qBound(50, percent, 200)) {
    case 50: return 0;
    case 75: return 1;
    case 100: return 2;
    case 125:
    case 150: return 3;
    case 200: return 4;
    default: return 2;
    }
}

int StepPercentOfZoom(int enginePercent)
{
    // Walks down from the largest step: 130 fails 200 and 150, then matches 100; anything under 75
    // ends at step 0's 50.
    for (int step = 4; step > 0; --step) {
        if (enginePercent >= StepToPercent(step))
            return StepToPercent(step);
    }
    return StepToPercent(0);
}

int NextPaneZoom(int current, bool browser7)
{
    // With browser7 the pane cycles 100, 125, 150, 100; without it, 100, 150, 200, then 200 hits
    // the default and goes back to 100.
    switch (current) {
    case 100: return browser7 ? 125 : 150;
    case 125: return 150;
    case 150: return browser7 ? 100 : 200;
    default: return 100;
    }
}

int ZoomForCommand(UINT id, int current)
{
    static const int fixed[] = {400, 200, 150, 125, 100, 75, 50, 25};
    // Plus or minus 10 with no bound here; the caller may clamp the result with ClampOpticalZoom.
    if (id == ID_ZOOM_IN)
        return current + 10;
    if (id == ID_ZOOM_OUT)
        return current - 10;
    // The fixed ids are consecutive, so ID_ZOOM_400 + 3 picks 125 from the table.
    if (id >= ID_ZOOM_400 && id <= ID_ZOOM_25)
        return fixed[id - ID_ZOOM_400];
    return current;
}

UINT ZoomMenuEntry(int zoom)
{
    static const int fixed[] = {400, 200, 150, 125, 100, 75, 50, 25};
    // Inverse of ZoomForCommand's table: 125 gives ID_ZOOM_400 + 3; a value between entries, such
    // as 110, gives 0.
    for (UINT i = 0; i < 8; ++i) {
        if (fixed[i] == zoom)
            return ID_ZOOM_400 + i;
    }
    return 0;
}

int ClampOpticalZoom(int percent) { return qBound(25, percent, 500); }

QString MailLink(const QString& title, const QString& address)
{
    // Percent-encoding turns '&', '=' and spaces in the title into escapes, so they cannot split
    // or end the subject field.
    return QStringLiteral("mailto:?subject=%1&BODY=%2")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(title)), QString::fromLatin1(QUrl::toPercentEncoding(address)));
}

QString ShortcutPath(const QString& desktopFolder, const QString& title)
{
    QString name = title.trimmed();
    // Characters that are not allowed in file names, plus control characters, become '_': " a/b:c
    // " turns into "a_b_c".
    for (QChar& c : name) {
        if (c == QChar('/') || c == QChar('\\') || c == QChar(':') || c == QChar('*') || c == QChar('?')
            || c == QChar('"') || c == QChar('<') || c == QChar('>') || c == QChar('|') || c.category() == QChar::Other_Control)
            c = QChar('_');
    }
    // Leading dots go, so the shortcut is not a hidden file; a title of only dots becomes empty
    // and then "Page".
    while (name.startsWith(QChar('.')))
        name.remove(0, 1);
    if (name.isEmpty())
        name = QStringLiteral("Page");
    name = name.left(200);
    QString folder = desktopFolder;
    if (!folder.endsWith(QChar('/')))
        folder += QChar('/');
    return folder + name + QStringLiteral(".desktop");
}

QByteArray ShortcutContent(const QString& title, const QString& address)
{
    // One line each: line breaks of the title or address would make their own entries.
    auto oneLine = [](QString text) { return text.replace(QChar('\n'), QChar(' ')).replace(QChar('\r'), QChar(' ')); };
    return "[Desktop Entry]\nType=Link\nName=" + oneLine(title).toUtf8() + "\nURL=" + oneLine(address).toUtf8()
           + "\nIcon=text-html\n";
}

QString MimeForFilter(int filterIndex)
{
    static const char* const types[] = {"image/jpeg", "image/png", "image/bmp", "image/gif", "image/tiff"};
    return filterIndex >= 1 && filterIndex <= 5 ? QString::fromLatin1(types[filterIndex - 1]) : QString();
}

QString SaveImageTarget(const QString& chosen, int filterIndex)
{
    static const char* const extensions[] = {".jpg", ".png", ".bmp", ".gif", ".tif"};
    if (filterIndex < 1 || filterIndex > 5 || chosen.isEmpty())
        return {};
    // Only the file name's own suffix goes; a dot in a folder name is not one.
    const int slash = chosen.lastIndexOf(QChar('/'));
    const int dot = chosen.lastIndexOf(QChar('.'));
    QString path = chosen;
    // The dot must come after the last slash and must not be the name's first character, and the
    // suffix must be at most 9 characters. So "/x/pic.jpeg" with filter 2 gives "/x/pic.png",
    // while "/a.b/photo" and "/x/.hidden" keep their text and gain the new suffix.
    if (dot > slash + 1 && chosen.size() - dot <= 10)
        path = chosen.left(dot);
    return path + QLatin1String(extensions[filterIndex - 1]);
}

void SetPrintDialogFunction(std::function<bool(QPrinter&)> function) { printDialog() = std::move(function); }

bool RunPrintDialog(QPrinter& printer)
{
    // A set test function answers instead of the dialog; the printer keeps whatever setup the
    // function gave it.
    if (printDialog())
        return printDialog()(printer);
    QPrintDialog dialog(&printer, AfxGetMainWnd() ? AfxGetMainWnd()->GetSafeHwnd() : nullptr);
    return dialog.exec() == QDialog::Accepted;
}

void SetSaveImageDialogFunction(std::function<QString(const QString&, const QString&, int&)> function)
{
    saveDialog() = std::move(function);
}

QString RunSaveImageDialog(const QString& folder, const QString& name, int& filterIndex)
{
    if (saveDialog())
        return saveDialog()(folder, name, filterIndex);
    QStringList filters;
    for (const char* filter : kSaveFilters)
        filters << QString::fromLatin1(filter);
    QFileDialog dialog(AfxGetMainWnd() ? AfxGetMainWnd()->GetSafeHwnd() : nullptr);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    if (filterIndex >= 1 && filterIndex <= 5)
        dialog.selectNameFilter(filters[filterIndex - 1]);
    dialog.setDirectory(folder);
    dialog.selectFile(name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // The chosen filter maps back to 1-5; a filter not found in the list gives -1 + 1 = 0.
    filterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return dialog.selectedFiles().first();
}

} // namespace pagecommands
