#pragma once

#include <QLoggingCategory>

// The logging category of core/: the settings and Sys.ini, the branding file,
// naming rules and paths.
namespace orbisk {

Q_DECLARE_LOGGING_CATEGORY(lcCore)

}  // namespace orbisk
