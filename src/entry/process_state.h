// What outlives a call of Alg_Smear. Everything else (the SmearContext, the
// stage images, every stage's result) lives on the call's stack and is gone
// when the call returns. The five things below live for the process. None of
// them is locked: calls must not overlap within one process.
//
// 1. The host's interfaces (CurrentHost, entry/host_interfaces.h).
//    Holds: the image source, the host allocator and the colour converter of
//      the latest call.
//    Written: by Alg_Smear, first thing in every call.
//    Read: during the call only: TakeParameters and Setup (image size,
//      channel count, allocator) and the channel intake (channel reads, the
//      colour conversion). Each stage gets the allocator through the context.
//    Reset: never; the next call overwrites them. Between calls they may
//      point at objects the host has destroyed, and nothing reads them then.
//    Why: the stages reach the host through them, as the host hands its
//      services to the export only.
//
// 2. The curve fitter's two values (SpanCapacity and FitEpsilon,
//    fitting/fit_process_state.h).
//    Holds: the largest span (interior points) the fitter's workspace is
//      sized for, and the tolerance of the fitter's equality and zero tests.
//    Written: by FitCurve: SpanCapacity grows when a span is longer than any
//      before in the process; FitEpsilon is set at the start of every fit.
//    Read: by FitCurve (the workspace's size), and by corner detection and
//      refinement (FitEpsilon).
//    Reset: SpanCapacity starts at kFirstSpanCapacity when the module is
//      loaded and never shrinks; FitEpsilon holds kFitEpsilon from the first
//      fit on.
//    Why: the fitter's design: a later call starts with the larger arrays
//      instead of growing them again span by span.
//
// 3. The remembered stroke (joining/stroke_record.cpp, through
//    RememberDeliveredStroke and RecallStroke, joining/stroke_record.h).
//    Holds: the end points of the last stroke whose call delivered a path,
//      in image pixels, with the path of the record file it stands in for.
//    Written: by RunPipeline after a successful output, which also writes
//      the record file beside the module.
//    Read: by JoinExistingPath, which walks back along the path by half that
//      stroke's length; from memory when the record path is the same, else
//      from the file.
//    Reset: replaced by the next delivered stroke; a failed call leaves it.
//    Why: within a process the memory wins over the file, so a folder that
//      cannot be written costs only the first call of a process; the file
//      serves that first call and other processes.
//
// 4. The kept working buffers (entry/working_memory.h).
//    Holds: per slot (the grey smoothing's input and output planes, the two
//      bilateral grids, the blur's columns) at most one block of the
//      library's own heap, and the sizes of the slot's last four requests.
//    Written and read: by TakeKept and GiveBack in the grey smoothing and the
//      bilateral grid (edges/); calls without greyEdges use none.
//    Reset: a block larger than any of the last four requests is not kept;
//      all are freed when the module is unloaded, at process end. Blocks of
//      the host's allocator are never kept.
//    Why: the heap hands blocks this large back to the system when freed, so
//      a call of the size of a recent one would otherwise take fresh pages.
//
// 5. The parallel loops' history (entry/parallel_team.cpp, through TeamRun,
//    entry/parallel_team.h).
//    Holds: per loop (the bilateral grid, the node linking) the last three
//      timings per item of each team size, the size chosen, the run count and
//      the direction of the next trial; beside it the team size forced by
//      ForcedTeamSize and the fork flag (platform/fork_guard.h).
//    Written: by every timed run of a loop as its TeamRun ends; the fork flag
//      by the fork handler in a child.
//    Read: by TeamRun when a loop starts, to size its team.
//    Reset: ResetTeamHistory (tests); otherwise it lives for the process,
//      and newer runs push out the older timings.
//    Why: each loop sizes its team to its work and to what teams have paid
//      on this host lately, so that in a busy editor a team never costs more
//      than it saves; results are the same for any team.
//
// Outside the library's memory, the stroke record file (joining/
// stroke_record.h) and the OpenMP runtime's parked worker threads also
// outlive a call; the latter are why the module stays loaded until the
// process ends (platform/module_services.h).
#ifndef MORVEND_ENTRY_PROCESS_STATE_H
#define MORVEND_ENTRY_PROCESS_STATE_H

#include "entry/host_interfaces.h"
#include "entry/parallel_team.h"
#include "entry/working_memory.h"
#include "fitting/fit_process_state.h"
#include "joining/stroke_record.h"

#endif
