#pragma once
// The service's text styles as plain style records, for the editors and the Word conversion.

#include <memory>

class TQVTextStyles;
class TTextStyles;

class TTextStyleConverter {
public:
  // One style per style that is not deleted, in list order.
  static std::unique_ptr<TTextStyles> Convert(TQVTextStyles& styles);
};
