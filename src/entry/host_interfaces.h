// The host's three interfaces for the current call. Process-wide: every call
// of Alg_Smear overwrites them, which is one reason calls must not overlap
// (entry/process_state.h lists all that outlives a call).
#ifndef MORVEND_ENTRY_HOST_INTERFACES_H
#define MORVEND_ENTRY_HOST_INTERFACES_H

#include "morvend.h"

namespace morvend {

struct HostInterfaces {
  ImageSource* imageSource = nullptr;
  HostAllocator* allocator = nullptr;
  ColorConverter* colorConverter = nullptr;
};

HostInterfaces& CurrentHost();

}  // namespace morvend

#endif
