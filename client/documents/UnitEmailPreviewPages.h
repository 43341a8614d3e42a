#pragma once
// The pages of the e-mail preview: the messages of a batch that the preview shows (those
// without hidepreview="1"), counted and taken by their 1-based page number.

#include <string>
#include <vector>

class TEmailPreviewPages {
public:
  // Raises the loader's error for a batch that is not well formed.
  void Load(const std::string& batchXml);
  int Count() const { return static_cast<int>(FPages.size()); }
  // The page actually reached for n (below 1 counts as 1, beyond the last is the last).
  int Clamp(int n) const;
  // The message XML of a page (after Clamp); empty without pages.
  std::string Page(int n) const;
  // The page box's entry: a whole number from 1 to Count, else 0.
  int ParsePageNumber(const std::string& text) const;

private:
  std::vector<std::string> FPages;
};
