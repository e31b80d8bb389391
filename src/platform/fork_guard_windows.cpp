#include "platform/fork_guard.h"

namespace morvend::platform {

// Windows has no fork: a new process starts with a fresh runtime.
bool InForkedChild() { return false; }

}  // namespace morvend::platform
