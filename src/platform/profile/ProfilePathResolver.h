#pragma once

#include <QString>

namespace orvprofile {

// Finds the file a Windows program means by a name: "\" separates folders like "/", and a
// folder or file whose exact spelling does not exist is matched ignoring case, one path
// component at a time. Components that match nothing are kept as given, so a file about to be
// created gets the caller's spelling.
// (A general resolver belongs to the os layer; this one serves the profile functions until then.)
class ProfilePathResolver
{
public:
    static QString resolve(const QString& fileName);

private:
    static QString matchIgnoringCase(const QString& folder, const QString& name);
};

} // namespace orvprofile
