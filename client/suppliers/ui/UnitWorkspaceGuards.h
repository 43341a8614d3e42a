#pragma once
// Scope guards of the workspace frame: a flag set for a scope, a nesting counter.

namespace workspace_guards {

class TFlag {
public:
  explicit TFlag(bool& flag) : FFlag(flag), FSaved(flag) { FFlag = true; }
  ~TFlag() { FFlag = FSaved; }

private:
  bool& FFlag;
  bool FSaved;
};

class TCounter {
public:
  explicit TCounter(int& counter) : FCounter(counter) { ++FCounter; }
  ~TCounter() { --FCounter; }

private:
  int& FCounter;
};

}  // namespace workspace_guards
