// The export. Everything that can fail runs inside one guarded region; the
// host's result is written only by a successful pipeline run.
#include "entry/host_interfaces.h"
#include "entry/pipeline.h"
#include "entry/smear_context.h"
#include "morvend.h"

namespace morvend {
namespace {

int32_t SmearGuarded(SmearContext& context, SmearParams* params, PathVector* path,
                     std::vector<Point2d>& produced) {
  try {
    TakeParameters(context, *params, path);
    if (!Setup(context)) return kMorvendFailure;
    return RunPipeline(context, produced);
  } catch (...) {
    return kMorvendFailure;
  }
}

}  // namespace
}  // namespace morvend

extern "C" MORVEND_EXPORT int32_t Alg_Smear(HostServices* services, SmearParams* params,
                                            PathVector* path, ResultHolder<Point2d>* result) {
  using namespace morvend;
  if (services == nullptr || params == nullptr || result == nullptr) return kMorvendFailure;
  try {
    std::vector<Point2d>& produced = MorvendProducedVector(result);
    CurrentHost() = HostInterfaces{services->imageSource, services->allocator,
                                   services->colorConverter};
    SmearContext context;
    int32_t code = kMorvendFailure;
    if (Construct(context)) code = SmearGuarded(context, params, path, produced);
    Teardown(context);
    return code;
  } catch (...) {
    // Memory exhaustion while creating the result vector or the context.
    return kMorvendFailure;
  }
}
