#pragma once
// The pull reader for the document HTML: texts and attribute values come out as UTF-8 with
// the HTML character references decoded.

#include <string>
#include <string_view>

#include "GLOBAL/FastXMLReader.h"

class TFastXMLReaderUTF8 : public TFastXMLReader {
public:
  // ConvertEntitiesToUTF8.
  std::string DecodeText(std::string_view text) override;
};
