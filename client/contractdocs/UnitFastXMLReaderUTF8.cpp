/*
 * Plugs the HTML entity conversion into the base reader's decoding hook.
 */
#include "client/contractdocs/UnitFastXMLReaderUTF8.h"

#include "client/contractdocs/UnitConvertEntities.h"

std::string TFastXMLReaderUTF8::DecodeText(std::string_view text) {
  return ConvertEntitiesToUTF8(text);
}
