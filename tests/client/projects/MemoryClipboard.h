#pragma once
// A desktop clipboard in memory for the data-object clipboard's users: one block at a time, as
// the system's holds.

#include <map>
#include <string>

#include "client/core/UnitQVClipboard.h"

class TMemoryClipboard : public IQVClipboard {
public:
  bool HasFormat(const std::string& format) override { return FData.count(format) > 0; }
  bool GetData(const std::string& format, std::string& data) override {
    if (!HasFormat(format)) return false;
    data = FData[format];
    return true;
  }
  bool SetData(const std::string& format, const std::string& data) override {
    FData = {{format, data}};
    return true;
  }
  void ClearFormat(const std::string& format) override { FData.erase(format); }
  void Clear() override { FData.clear(); }

private:
  std::map<std::string, std::string> FData;
};
