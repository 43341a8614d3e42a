#pragma once
// What the optimisation dialogs, the analysis window and the custom reports share: the captions
// by which items, item groups, item-group entries, selections and freight brackets are shown, and
// the freight selection, which the installed "freightselect.xsl" computes for one scenario from
// the freight sheets, the carriers' freight bids and the scenario's settings.

#include <string>

#include "platform/xml/XmlDom.h"

inline constexpr const char* BidOptimizationUtilitiesNamespace = "UnitQuarnelBidOptimizationUtilities";
inline constexpr const char* SEntirePackage = "_CEntirePackage|Entire Package";
inline constexpr const char* SNameFullLoad = "_CNameFullLoad|(fixed load rate)";
// The style sheet under the language's optimisation folder.
inline constexpr const char* FreightSelectStyleSheet = "freightselect.xsl";

// "1.3. Steel > Bars": the ids of the group and the groups around it, outermost first, then
// their names.
std::string ItemGroupCaption(const TXMLNode& itemGroup);
// "7. Bolts".
std::string ItemCaption(const TXMLNode& item);
// The group's caption, " > " and the name of the entry's item.
std::string ItemGroupEntryCaption(const TXMLNode& entry, const TXMLNode& modelRoot);
// By the element's first selection key; "Entire Package" without one.
std::string SelectionCaption(const TXMLNode& element, const TXMLNode& scenarioModel, const TXMLNode& modelRoot);
// "1,500 +" for a bracket from 1500 units; the full-load text without a minimum.
std::string FreightBracketCaption(const TXMLNode& bracket);

// Replaces the model's op:freightselection by the one the style sheet computes for the scenario
// node. The model keeps none when the sheet or its output fails (the error passes on).
void ApplyFreightSelection(const TXMLNode& modelRoot, const TXMLNode& scenarioNode, int freightSelectionType,
                           bool useOverrides, double shipmentCount);
