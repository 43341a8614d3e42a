#pragma once
// The system clipboard through Qt: each format is a MIME format of the clipboard's data. Needs
// a QGuiApplication; without one the clipboard reads as empty and takes nothing.

#include <string>

#include "client/core/UnitQVClipboard.h"

class TQtClipboard : public IQVClipboard {
public:
  bool HasFormat(const std::string& format) override;
  bool GetData(const std::string& format, std::string& data) override;
  bool SetData(const std::string& format, const std::string& data) override;
  void ClearFormat(const std::string& format) override;
  void Clear() override;
};

// The process's Qt clipboard.
TQtClipboard& QtSystemClipboard();
