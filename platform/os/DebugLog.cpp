/*
 * Passes diagnostic text to an installed sink or, failing that, to standard error when the
 * environment asks, with one mutex guarding the sink.
 */
#include "platform/os/DebugLog.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace {

std::mutex GLock;
TDebugLogSink GSink;

bool EnvironmentAsks() {
  static const bool asks = std::getenv("QUARNEL_DEBUG_LOG") != nullptr;
  return asks;
}

}  // namespace

void DebugLog(std::string_view text) {
  std::lock_guard<std::mutex> guard(GLock);
  if (GSink) {
    // The sink runs with GLock held, so it must not call back into these functions.
    GSink(text);
  } else if (EnvironmentAsks()) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    if (text.empty() || text.back() != '\n') std::fputc('\n', stderr);
  }
}

bool DebugLogRead() {
  std::lock_guard<std::mutex> guard(GLock);
  return GSink || EnvironmentAsks();
}

TDebugLogSink SetDebugLogSink(TDebugLogSink sink) {
  std::lock_guard<std::mutex> guard(GLock);
  return std::exchange(GSink, std::move(sink));
}
