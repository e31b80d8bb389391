#include <pthread.h>

#include <atomic>

#include "platform/fork_guard.h"

namespace morvend::platform {
namespace {

std::atomic<bool> forkedChild{false};

void MarkChild() { forkedChild.store(true, std::memory_order_relaxed); }

// Registered once, when the module is loaded. A fork handler cannot be
// taken back, which is safe only because the module stays loaded until the
// process ends (see module_services.h).
struct ForkHandler {
  ForkHandler() { pthread_atfork(nullptr, nullptr, MarkChild); }
} const handler;

}  // namespace

bool InForkedChild() { return forkedChild.load(std::memory_order_relaxed); }

}  // namespace morvend::platform
