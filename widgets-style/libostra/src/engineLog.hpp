/*
 * Declares the logging category that the engine's sources write their messages to.
 */
#pragma once

#include <QLoggingCategory>

namespace Ostra::detail {
Q_DECLARE_LOGGING_CATEGORY(engineLog)
}
