/*
 * Keeps one shared record, its pointers null until a caller assigns them.
 */
#include "entry/host_interfaces.h"

namespace morvend {

HostInterfaces& CurrentHost() {
  static HostInterfaces host;
  return host;
}

}  // namespace morvend
