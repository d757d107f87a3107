// The style's logging category, "ostra.qtwidgets".

#include "styleLog.hpp"

Q_LOGGING_CATEGORY(styleLog, "ostra.qtwidgets", QtInfoMsg)
