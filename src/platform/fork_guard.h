// Fork safety of the OpenMP team: a child process has only the thread that
// called fork, while the runtime still counts the parent's parked workers
// as its team, so the child's first parallel region would wait for them
// for ever. The library asks here whether it runs in such a child.
#ifndef MORVEND_PLATFORM_FORK_GUARD_H
#define MORVEND_PLATFORM_FORK_GUARD_H

namespace morvend::platform {

// True in a process forked from the one that loaded the library (POSIX; a
// fork handler sets it in the child). Always false on Windows.
bool InForkedChild();

}  // namespace morvend::platform

#endif
