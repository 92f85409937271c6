#pragma once

// The log category of the registry store ("orvella.registry").

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcRegistry)
