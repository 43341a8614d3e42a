#pragma once
// How the custom-field lists draw a row by its definition: blue and bold for a definition mapped
// to a global field, red for one required for the schema type; a selected row without focus on
// the inactive caption text colour.

#include <functional>
#include <string>

#include "platform/xml/XmlDom.h"

class TListView;

enum class TSchemaRowLook { srNormal, srRequired, srMapped };

// The list's rows take the look of the definition bound to each row (SetListItemXml); tip, when
// given, is the row's info tip.
void InstallSchemaRowDrawing(TListView* list, std::function<TSchemaRowLook(const TXMLNode& definition)> look,
                             std::function<std::string(const TXMLNode& definition)> tip = {});
