// The export. Everything that can fail runs inside one guarded region; the
// host's result is written only by a successful pipeline run.
#include "entry/pipeline.h"
#include "entry/process_state.h"
#include "entry/smear_context.h"
#include "morvend.h"

namespace morvend {
namespace {

int32_t SmearGuarded(SmearContext& context, StageImages& images, SmearParams* params,
                     PathVector* path, std::vector<Point2d>& produced) {
  try {
    TakeParameters(context, *params, path);
    if (!Setup(context, images)) return kMorvendFailure;
    return RunPipeline(context, images, produced);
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
    StageImages images;
    int32_t code = kMorvendFailure;
    if (Construct(context)) code = SmearGuarded(context, images, params, path, produced);
    Teardown(context, images);
    return code;
  } catch (...) {
    // Memory exhaustion while creating the result vector or the context.
    return kMorvendFailure;
  }
}
