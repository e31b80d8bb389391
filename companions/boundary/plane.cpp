/*
 * Keeps one allocator pointer per thread, null until that thread sets it.
 */
#include "plane.h"

namespace boundary {
namespace {

thread_local HostAllocator* tPlaneHost = nullptr;

}  // namespace

HostAllocator* PlaneHost() { return tPlaneHost; }
void SetPlaneHost(HostAllocator* host) { tPlaneHost = host; }

}  // namespace boundary
