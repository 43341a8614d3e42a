#pragma once
// The windows' UTF-8 texts as Qt's strings: one helper for every form, so that forms compiled in
// one batch do not each bring their own.

#include <QString>

#include <string>

inline QString Q(const std::string& text) { return QString::fromStdString(text); }
