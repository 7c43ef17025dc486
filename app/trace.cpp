/*
 * Forwards the main loop's observer callbacks to the attached sink through one static observer.
 */
#include "app/trace.h"

#include "model/observer.h"

namespace {

class TraceObserver final : public Observer {
 public:
  const TraceSink* sink = nullptr;
  void Restart(const ProgramState& s) override { sink->restart(s.X0, s.Y0); }
  void Step(const ProgramState& s) override { sink->step(s.X, s.Y, s.Step); }
};

TraceObserver traceObserver;

}  // namespace

void AttachTrace(const TraceSink* sink) {
  // Detached first, since the callbacks use the sink unchecked and it may become null.
  DetachObserver(&traceObserver);
  traceObserver.sink = sink;
  if (sink) AttachObserver(&traceObserver);
}
