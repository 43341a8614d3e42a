#pragma once
// The item and item-group imports without widgets: the target fields the import frame offers,
// the checks of the rows it read (none, all invalid, some invalid) and the XML handed back to
// the setup wizard.

#include <functional>
#include <string>
#include <vector>

#include "client/shell/UnitFrameImportData.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* BidOptimizationImportItemsNamespace = "TFormBidOptimizationImportItems";
inline constexpr const char* BidOptimizationImportItemGroupsNamespace = "TFormBidOptimizationImportItemGroups";
inline constexpr const char* ImportItemsResultXml = "<op:items xmlns:op=\"quarnel-optimization-1.0\" />";
inline constexpr const char* ImportItemGroupsResultXml = "<op:itemgroups xmlns:op=\"quarnel-optimization-1.0\" />";

// The fields of the item import, translated, for items only or with item groups.
std::vector<TFrameImportField> ImportItemFields(bool groupMode);
std::vector<TFrameImportField> ImportItemGroupFields();

// The kind of rows checked.
enum class TImportRowsKind { irItems, irItemsWithGroups, irItemGroups };

// Raises for no row and for all rows invalid; asks (through confirm, true to go on) when some
// are invalid and removes them then. False when the user chose to go back.
bool CheckImportedRows(const TXMLNode& rows, TImportRowsKind kind, const std::function<bool(const std::string&)>& confirm);

// The item import's op:import from the checked rows.
std::string BuildItemImportXml(const TXMLNode& rows, bool groupMode);
