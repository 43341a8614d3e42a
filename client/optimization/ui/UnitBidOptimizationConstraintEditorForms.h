#pragma once
// The constraint editor of a constraint type, by the table of the editor kinds, and the attribute
// and adjustment dialogs.

#include <memory>

#include "client/optimization/UnitBidOptimizationConstraintEditors.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

// Created with owner; nullptr for a type whose editor this version does not have.
std::unique_ptr<TQuarnelBidOptimizationForm> CreateConstraintEditor(int type, QWidget* owner,
                                                                    TConstraintBidderList bidders = DefaultConstraintBidderList());
// Opens the editor of the rule's type; true with the edited element's XML on OK.
bool RunConstraintEditor(int type, QWidget* owner, const std::string& constraintXml, const TXMLNode& eventXml,
                         const TXMLNode& scenarioXml, std::string& result);
// The attribute and adjustment dialogs; true with the edited element's XML on OK.
bool RunAttributeEditor(QWidget* owner, const std::string& attributeXml, const TXMLNode& eventXml, const TXMLNode& scenarioXml,
                        std::string& result);
bool RunAdjustmentEditor(QWidget* owner, const std::string& adjustmentXml, const TXMLNode& eventXml, const TXMLNode& scenarioXml,
                         std::string& result);
