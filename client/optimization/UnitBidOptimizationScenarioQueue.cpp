#include "client/optimization/UnitBidOptimizationScenarioQueue.h"

#include <algorithm>

#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"

namespace {

constexpr const char* SUnknownScenarioFailure = "The scenario could not be solved because of an unexpected error.";

}  // namespace

// ---- TBidOptimizationScenarioThread ---------------------------------------------------------------

TBidOptimizationScenarioThread::TBidOptimizationScenarioThread(TMainLoop& loop,
                                                               std::shared_ptr<TBidOptimizationHandler> handler,
                                                               std::string modelText, std::string scenarioText)
    : FLoop(&loop),
      FHandler(std::move(handler)),
      FModelText(std::move(modelText)),
      FScenarioText(std::move(scenarioText)) {
  FHandler->OnProgress = [this](TScenarioProgress* progress, bool& go) { ReportProgress(progress, go); };
}

// The worker thread has ended by now (it kept this object alive until then): joining is quick.
TBidOptimizationScenarioThread::~TBidOptimizationScenarioThread() = default;

void TBidOptimizationScenarioThread::Start(std::function<void()> ended) {
  FSelf = shared_from_this();
  FThread = std::make_unique<TWorkerThread>(*FLoop, [this] { Execute(); }, std::move(ended));
  FThread->Start();
}

void TBidOptimizationScenarioThread::Terminate() {
  FTerminated = true;
  if (FThread) FThread->Cancel();
  FHandler->RequestStop();
}

void TBidOptimizationScenarioThread::Execute() {
  if (SolverChoice() != SolverChoiceNone) {
    Run();
  } else {
    // Without a solver the run only builds the model; it does so on the main thread.
    FLoop->Invoke([this] {
      if (!FTerminated) Run();
    });
  }
  FHandler->OnProgress = nullptr;
  // The last reference may go on the main thread only; nothing of this object is used after.
  FLoop->Post([self = std::move(FSelf)]() mutable { self.reset(); });
}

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
  go = !FTerminated;
  if (FTerminated || !OnProgress) return;
  FProgress = *progress;
  FContinue = go;
  FLoop->Invoke([this] {
    // The window may have freed the job since this was posted.
    if (FTerminated) {
      FContinue = false;
      return;
    }
    OnProgress(&FProgress, FContinue);
  });
  go = FContinue && !FTerminated;
}

// ---- TBidOptimizationScenarioHandler -------------------------------------------------------------

TBidOptimizationScenarioHandler::TBidOptimizationScenarioHandler(TMainLoop& loop)
    : FLoop(&loop), FHandler(std::make_shared<TBidOptimizationHandler>()) {}

TBidOptimizationScenarioHandler::~TBidOptimizationScenarioHandler() {
  if (FThread) {
    // The thread keeps the handler until it ends; it gives up at its next progress report.
    FThread->Terminate();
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
  FThread = std::make_shared<TBidOptimizationScenarioThread>(*FLoop, FHandler, ModelText, ScenarioText);
  FThread->OnProgress = [this](TScenarioProgress* progress, bool& go) {
    if (OnProgress) OnProgress(*this, progress, go);
  };
  FThread->Start([this] { ThreadEnded(); });
}

void TBidOptimizationScenarioHandler::ThreadEnded() {
  const std::shared_ptr<TBidOptimizationScenarioThread> thread = std::move(FThread);
  ErrorText = thread->ErrorText();
  State = ScenarioJobEnded;
  if (OnFinished) OnFinished(*this);
}

// ---- TBidOptimizationScenarioQueue ---------------------------------------------------------------

TBidOptimizationScenarioQueue::TBidOptimizationScenarioQueue(TMainLoop* loop)
    : FLoop(loop != nullptr ? loop : InstalledMainLoop()), FFolder(GApplicationFolder) {
  if (FLoop == nullptr) throw EQuarnelError("The scenario queue needs the program's main loop.");
}

TBidOptimizationScenarioQueue::~TBidOptimizationScenarioQueue() {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  OnStateChange = nullptr;
  OnProgress = nullptr;
  FJobs.clear();
  FPending.clear();
}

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
  Job(index);
  if (std::find(FPending.begin(), FPending.end(), index) == FPending.end()) FPending.push_back(index);
}

void TBidOptimizationScenarioQueue::StartNext() {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  if (FBusy || FPending.empty()) return;
  FBusy = true;
  const int index = FPending.front();
  if (OnStateChange) OnStateChange(*this, index, ScenarioJobRunning, {});
  Job(index).Start();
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
    FBusy = false;
    for (size_t i = 0; i < FJobs.size(); ++i)
      if (FJobs[i].get() == &job) index = static_cast<int>(i);
    const auto pending = std::find(FPending.begin(), FPending.end(), index);
    if (pending != FPending.end()) FPending.erase(pending);
    error = job.ErrorText;
  }
  if (OnStateChange) OnStateChange(*this, index, ScenarioJobEnded, error);
  StartNext();
}

void TBidOptimizationScenarioQueue::JobProgress(TBidOptimizationScenarioHandler& job, TScenarioProgress* progress,
                                                bool& go) {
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
  FFolder = folder;
}
