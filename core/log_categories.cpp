/*
 * Defines lcCore as "orbisk.core", logging info and above by default.
 */
#include "core/log_categories.h"

namespace orbisk {

Q_LOGGING_CATEGORY(lcCore, "orbisk.core", QtInfoMsg)

}  // namespace orbisk
