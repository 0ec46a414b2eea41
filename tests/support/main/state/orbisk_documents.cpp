// What documents/ keeps for the whole process, which tests may set.
#include "tests/support/main/process_state_watch.h"
#include "tests/support/main/state/state_text.h"

#include "documents/log_categories.h"

namespace orbisk::test {
namespace {

StateReading Documents() { return {{"log orbisk.documents", StateLevels(lcDocuments())}}; }

const bool kWatched = WatchProcessState("documents", Documents);

}  // namespace
}  // namespace orbisk::test
