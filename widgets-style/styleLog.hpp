#pragma once

#include <QLoggingCategory>

// The plug-in's logging category "ostra.qtwidgets" (informational messages
// and above are on).
Q_DECLARE_LOGGING_CATEGORY(styleLog)
