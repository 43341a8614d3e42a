/*
 * Runs scenarios one at a time on worker threads and carries their progress and end back to the
 * main thread. StartNext takes the front index of FPending and starts that job, which hands copies
 * of its texts to a new thread object. Progress travels from the solver's callback through the job
 * to the queue's event; the end travels through ThreadEnded and JobFinished, which calls StartNext
 * again. FBusy keeps a second run from starting meanwhile. Started threads are also listed outside
 * the queues, so that teardown can reach runs whose job is gone; it must terminate them before
 * joining.
 */
#include "client/optimization/UnitBidOptimizationScenarioQueue.h"

#include <algorithm>

#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"

namespace {

// Used when a failure brings no text of its own, because an empty error text means the run
// succeeded.
constexpr const char* SUnknownScenarioFailure = "The scenario could not be solved because of an unexpected error.";

// Every scenario thread started, for the teardown; the objects go on the main thread only.
std::mutex GThreadsLock;
std::vector<std::weak_ptr<TBidOptimizationScenarioThread>> GThreads;

// Entries whose thread object is gone are dropped first, so the list does not grow with each run.
void RegisterScenarioThread(const std::shared_ptr<TBidOptimizationScenarioThread>& thread) {
  std::lock_guard<std::mutex> guard(GThreadsLock);
  GThreads.erase(std::remove_if(GThreads.begin(), GThreads.end(), [](const auto& t) { return t.expired(); }),
                 GThreads.end());
  GThreads.push_back(thread);
}

// The strong references keep the objects alive for the caller, and GThreadsLock is already
// released when it terminates or joins them.
std::vector<std::shared_ptr<TBidOptimizationScenarioThread>> LiveScenarioThreads() {
  std::lock_guard<std::mutex> guard(GThreadsLock);
  std::vector<std::shared_ptr<TBidOptimizationScenarioThread>> live;
  for (const auto& weak : GThreads)
    if (auto thread = weak.lock()) live.push_back(std::move(thread));
  return live;
}

}  // namespace

void CancelAndJoinScenarioThreads() {
  const auto threads = LiveScenarioThreads();
  // Every run is told to stop before the first wait. A run waiting for the main thread would
  // otherwise never end, since the main thread is itself blocked in Join.
  for (const auto& thread : threads) thread->Terminate();
  for (const auto& thread : threads) thread->Join();
}

int RunningScenarioThreadCount() {
  int count = 0;
  for (const auto& thread : LiveScenarioThreads()) count += thread->Running();
  return count;
}

// ---- TBidOptimizationScenarioThread ---------------------------------------------------------------

TBidOptimizationScenarioThread::TBidOptimizationScenarioThread(TMainLoop& loop,
                                                               std::shared_ptr<TBidOptimizationHandler> handler,
                                                               std::string modelText, std::string scenarioText)
    : FLoop(&loop),
      FHandler(std::move(handler)),
      FModelText(std::move(modelText)),
      FScenarioText(std::move(scenarioText)) {
  // The callback holds a plain pointer to this object while the handler may outlive it, so Execute
  // clears it before the object lets go of itself.
  FHandler->OnProgress = [this](TScenarioProgress* progress, bool& go) { ReportProgress(progress, go); };
}

// The worker thread has ended by now (it kept this object alive until then): joining is quick.
TBidOptimizationScenarioThread::~TBidOptimizationScenarioThread() = default;

void TBidOptimizationScenarioThread::Start(std::function<void()> ended) {
  // Needs an object already owned by a shared_ptr. The reference to itself keeps the object alive
  // when the job drops its own during a run.
  FSelf = shared_from_this();
  try {
    FThread = std::make_unique<TWorkerThread>(*FLoop, [this] { Execute(); }, std::move(ended));
    RegisterScenarioThread(FSelf);
    FThread->Start();
  } catch (...) {
    FThread.reset();
    // Without this the object would own itself for good, as no Execute will come to release it.
    // The caller's reference keeps it alive through the rethrow.
    FSelf.reset();
    throw;
  }
}

void TBidOptimizationScenarioThread::Terminate() {
  {
    // The flag changes under the lock so that a waiter cannot test it, miss the notification and
    // then sleep on.
    std::lock_guard<std::mutex> guard(FWaitLock);
    FTerminated = true;
  }
  FWaitChanged.notify_all();
  if (FThread) FThread->Cancel();
  FHandler->Cancel();
}

void TBidOptimizationScenarioThread::Join() {
  if (FThread) FThread->Join();
}

bool TBidOptimizationScenarioThread::InvokeUnlessTerminated(const std::function<void()>& work) {
  struct TCall {
    bool Done = false;
    bool Ran = false;
    std::exception_ptr Error;
  };
  // Shared by both sides, because the waiter may leave on termination before the posted call has
  // had its turn.
  auto call = std::make_shared<TCall>();
  // The object outlives the posted work: its last reference is dropped by work posted later.
  FLoop->Post([this, call, &work] {
    {
      // The work is held by reference and belongs to the waiter, which may be gone once
      // FTerminated is set, so this test comes before the work is touched.
      std::lock_guard<std::mutex> guard(FWaitLock);
      if (FTerminated) return;
    }
    try {
      work();
      call->Ran = true;
    } catch (...) {
      call->Error = std::current_exception();
    }
    {
      // Ran and Error are written before Done is set under the lock, so a waiter that sees Done
      // sees them too.
      std::lock_guard<std::mutex> guard(FWaitLock);
      call->Done = true;
    }
    FWaitChanged.notify_all();
  });
  std::unique_lock<std::mutex> guard(FWaitLock);
  FWaitChanged.wait(guard, [&] { return call->Done || FTerminated; });
  if (!call->Done) return false;
  // An exception from the work continues on the scenario thread, in the caller, instead of in the
  // main loop.
  if (call->Error) std::rethrow_exception(call->Error);
  return call->Ran;
}

// Picks the thread for Run, then detaches from the handler and gives up the object's reference to
// itself. If the run is terminated before its turn on the main thread, Run is skipped.
void TBidOptimizationScenarioThread::Execute() {
  if (SolverChoice() != SolverChoiceNone) {
    Run();
  } else {
    // Without a solver the run only builds the model; it does so on the main thread.
    InvokeUnlessTerminated([this] { Run(); });
  }
  FHandler->OnProgress = nullptr;
  // The last reference may go on the main thread only; nothing of this object is used after.
  FLoop->Post([self = std::move(FSelf)]() mutable { self.reset(); });
}

// Lets no exception out: the outcome is FErrorText, empty for success, which the job reads once
// the thread has ended.
void TBidOptimizationScenarioThread::Run() {
  FErrorText.clear();
  try {
    FHandler->RunScenario(FModelText, FScenarioText);
  } catch (const std::exception& error) {
    FErrorText = error.what();
    if (FErrorText.empty()) FErrorText = SUnknownScenarioFailure;
  } catch (...) {
    // A failure must never read as success.
    FErrorText = SUnknownScenarioFailure;
  }
}

void TBidOptimizationScenarioThread::ReportProgress(TScenarioProgress* progress, bool& go) {
  // Without an event to ask, the solve goes on unless the run was terminated.
  go = !FTerminated;
  if (FTerminated || !OnProgress) return;
  // The main thread gets this copy, not the solver's own record.
  FProgress = *progress;
  FContinue = go;
  // The window may free the job meanwhile: then the report is dropped and the solve stops.
  if (!InvokeUnlessTerminated([this] { OnProgress(&FProgress, FContinue); })) FContinue = false;
  // Both must agree: an event that sets its flag to false stops the solve, and so does a
  // termination that came during the event.
  go = FContinue && !FTerminated;
}

// ---- TBidOptimizationScenarioHandler -------------------------------------------------------------

TBidOptimizationScenarioHandler::TBidOptimizationScenarioHandler(TMainLoop& loop)
    : FLoop(&loop), FHandler(std::make_shared<TBidOptimizationHandler>()) {}

TBidOptimizationScenarioHandler::~TBidOptimizationScenarioHandler() {
  if (FThread) {
    // The thread keeps the handler until it ends; it gives up at its next progress report.
    FThread->Terminate();
    // Gives up only the job's reference; a thread still running holds itself through FSelf, so
    // nothing waits here.
    FThread.reset();
  }
  FHandler.reset();
}

void TBidOptimizationScenarioHandler::Start() {
  if (State == ScenarioJobRunning) return;
  State = ScenarioJobRunning;
  if (FThread) return;
  ErrorText.clear();
  // A session for another thread is copied here, on the main thread.
  if (SolverChoice() == SolverChoiceService && GQuarnelServer) {
    auto session = std::make_unique<TQuarnelServer>();
    session->CopyFrom(*GQuarnelServer, TQuarnelServerCopyMode::cmWorkerThread);
    FHandler->SetServiceSession(std::move(session));
  }
  try {
    // The texts are copied into the run, so UpdateJob on a running job takes effect at its next
    // start.
    FThread = std::make_shared<TBidOptimizationScenarioThread>(*FLoop, FHandler, ModelText, ScenarioText);
    FThread->OnProgress = [this](TScenarioProgress* progress, bool& go) {
      if (OnProgress) OnProgress(*this, progress, go);
    };
    FThread->Start([this] { ThreadEnded(); });
  } catch (...) {
    // No run is under way: the job can be started again.
    FThread.reset();
    // The handler stays with the job for a later start, while its callback points to the thread
    // object just released.
    FHandler->OnProgress = nullptr;
    State = ScenarioJobEnded;
    throw;
  }
}

void TBidOptimizationScenarioHandler::ThreadEnded() {
  // FThread is emptied before OnFinished, so the job can be started again from within that event;
  // the local reference keeps the error text readable.
  const std::shared_ptr<TBidOptimizationScenarioThread> thread = std::move(FThread);
  ErrorText = thread->ErrorText();
  State = ScenarioJobEnded;
  if (OnFinished) OnFinished(*this);
}

// ---- TBidOptimizationScenarioQueue ---------------------------------------------------------------

TBidOptimizationScenarioQueue::TBidOptimizationScenarioQueue(TMainLoop* loop)
    : FLoop(loop != nullptr ? loop : InstalledMainLoop()), FFolder(GApplicationFolder) {
  // Null here means that no loop was passed and none is installed.
  if (FLoop == nullptr) throw EQuarnelError("The scenario queue needs the program's main loop.");
}

TBidOptimizationScenarioQueue::~TBidOptimizationScenarioQueue() {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  // The events go first, so that nothing is reported while the jobs are freed. Freeing a job
  // terminates its run without waiting for it.
  OnStateChange = nullptr;
  OnProgress = nullptr;
  FJobs.clear();
  FPending.clear();
}

// Takes no lock itself: each caller already holds FLock.
TBidOptimizationScenarioHandler& TBidOptimizationScenarioQueue::Job(int index) const {
  if (index < 0 || index >= static_cast<int>(FJobs.size()))
    throw EListError(Format(SListIndexError, {index}));
  return *FJobs[static_cast<size_t>(index)];
}

int TBidOptimizationScenarioQueue::AddJob(const std::string& modelText, const std::string& scenarioText) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  auto job = std::make_unique<TBidOptimizationScenarioHandler>(*FLoop);
  job->SetFolder(FFolder);
  job->ModelText = modelText;
  job->ScenarioText = scenarioText;
  job->OnFinished = [this](TBidOptimizationScenarioHandler& finished) { JobFinished(finished); };
  job->OnProgress = [this](TBidOptimizationScenarioHandler& running, TScenarioProgress* progress, bool& go) {
    JobProgress(running, progress, go);
  };
  // The vector holds pointers, so a job keeps its address when the vector grows; the callbacks and
  // the searches by address depend on that. Jobs are only added, so an index stays valid as long
  // as the queue.
  FJobs.push_back(std::move(job));
  const int index = static_cast<int>(FJobs.size()) - 1;
  FPending.push_back(index);
  return index;
}

void TBidOptimizationScenarioQueue::UpdateJob(int index, const std::string& modelText,
                                              const std::string& scenarioText) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  TBidOptimizationScenarioHandler& job = Job(index);
  job.ModelText = modelText;
  job.ScenarioText = scenarioText;
}

void TBidOptimizationScenarioQueue::Enqueue(int index) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  // Called for its range check alone: a bad index raises before FPending changes.
  Job(index);
  // A running job is still listed in FPending, so asking for it again before it ends adds nothing.
  if (std::find(FPending.begin(), FPending.end(), index) == FPending.end()) FPending.push_back(index);
}

void TBidOptimizationScenarioQueue::StartNext() {
  int index = -1;
  std::string error;
  {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (FBusy || FPending.empty()) return;
    // Set before the event, so that a StartNext called from within it returns at once.
    FBusy = true;
    index = FPending.front();
    try {
      if (OnStateChange) OnStateChange(*this, index, ScenarioJobRunning, {});
      // The index stays at the front during the run; JobFinished takes it out.
      Job(index).Start();
      return;
    } catch (const std::exception& failure) {
      error = failure.what();
    } catch (...) {
      error.clear();
    }
    // Covers both an exception of unknown type and one whose message is empty.
    if (error.empty()) error = SUnknownScenarioFailure;
    // A job that could not start ends at once: the queue is free again for the next one.
    FBusy = false;
    // Still the same index: events called under the lock can only add at the back.
    FPending.pop_front();
    TBidOptimizationScenarioHandler& job = Job(index);
    job.ErrorText = error;
    job.State = ScenarioJobEnded;
  }
  if (OnStateChange) OnStateChange(*this, index, ScenarioJobEnded, error);
  // Goes on with the next job, so one failed start does not hold up the others. With 0, 1 and 2
  // pending and 0 failing, job 1 starts here.
  StartNext();
}

TBidOptimizationHandler& TBidOptimizationScenarioQueue::GetJobHandler(int index) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  return Job(index).Handler();
}

void TBidOptimizationScenarioQueue::JobFinished(TBidOptimizationScenarioHandler& job) {
  int index = -1;
  std::string error;
  {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    // Freed before the event below, so its receiver may call StartNext itself; the call at the end
    // then finds the queue busy and returns.
    FBusy = false;
    for (size_t i = 0; i < FJobs.size(); ++i)
      if (FJobs[i].get() == &job) index = static_cast<int>(i);
    // Searched by value, not taken from the front. With 0 and 1 pending and job 0 ended, {1}
    // remains.
    const auto pending = std::find(FPending.begin(), FPending.end(), index);
    if (pending != FPending.end()) FPending.erase(pending);
    error = job.ErrorText;
  }
  if (OnStateChange) OnStateChange(*this, index, ScenarioJobEnded, error);
  StartNext();
}

void TBidOptimizationScenarioQueue::JobProgress(TBidOptimizationScenarioHandler& job, TScenarioProgress* progress,
                                                bool& go) {
  // go keeps the value it came with, so a queue without a listener does not stop the solve.
  if (!OnProgress) return;
  std::lock_guard<std::recursive_mutex> guard(FLock);
  for (size_t i = 0; i < FJobs.size(); ++i)
    if (FJobs[i].get() == &job) OnProgress(*this, static_cast<int>(i), progress, go);
}

bool TBidOptimizationScenarioQueue::Busy() const {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  return FBusy;
}

int TBidOptimizationScenarioQueue::JobCount() const {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  return static_cast<int>(FJobs.size());
}

std::vector<int> TBidOptimizationScenarioQueue::Pending() const {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  // Includes the running job: with jobs 0 and 1 added and 0 running, the answer is {0, 1}.
  return {FPending.begin(), FPending.end()};
}

uint8_t TBidOptimizationScenarioQueue::JobState(int index) const {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  return Job(index).State;
}

std::string TBidOptimizationScenarioQueue::Folder() const {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  return FFolder;
}

void TBidOptimizationScenarioQueue::SetFolder(const std::string& folder) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  // Jobs already added keep the folder they got in AddJob; only later ones take this one.
  FFolder = folder;
}
