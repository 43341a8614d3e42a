#pragma once
// What the contract properties dialog decides without its windows: the contract types its
// General tab offers, the naming field of an auto-name type, and which executed trigger times
// should run again after a date field changed.

#include <functional>
#include <string>
#include <vector>

class TQuarnelServer;
class TQVContract;
class TQVContractType;
class TQVContractTypes;
class TQVSchemaFieldDefinitions;

inline constexpr const char* SAutoNameText = "_CAutoNameText|(set automatically)";
inline constexpr const char* SErrorNoContractName = "_CErrorNoContractName|Please enter a contract name.";
// The same key as the name's message: the type's message shares it.
inline constexpr const char* SErrorNoContractTypeChosen = "_CErrorNoContractName|Please enter a contract type.";

// The types in list order, a deleted one only when it is the contract's own, then stably sorted
// by ascending sortorder (equal orders keep their list order).
std::vector<TQVContractType*> ContractTypeChoices(TQVContractTypes& types, const std::string& contractTypeId);
TQVContractType* FindContractType(TQVContractTypes& types, const std::string& contractTypeId);
bool IsAutoNameType(TQVContractType* type);

// The name an auto-name type shows: the naming field's text when that value is set, else
// "(set automatically)". The field values are requested first when the contract is stored and
// they were not received (session may be null: nothing is requested).
std::string AutoNameDisplay(TQVContract& contract, TQVContractType& type, TQVSchemaFieldDefinitions* definitions,
                            TQuarnelServer* session);

// The naming field of the type (a copy the caller owns) made required, unless its definition is
// missing or an auto-sequence, or the field is hidden or deleted. True when it was.
bool MakeNamingFieldRequired(TQVContractType& typeCopy, TQVSchemaFieldDefinitions& definitions);

// The message the General tab raises first, or empty: a missing name (not for an auto-name
// type) before a missing type.
std::string GeneralTabProblem(bool autoNameType, const std::string& name, bool typeChosen);

// Executed trigger times of date fields that changed between source and copy: on the first one
// found, ask() is called (true: Yes); on Yes a new time with the executed one's timespan,
// timetype and schemafieldid is added to the copy's trigger for each of them, without asking
// again; on No nothing is added. Missing parts are requested through the session (may be null).
// Returns the number of times added.
int RescheduleExecutedTriggers(TQVContract& source, TQVContract& copy, TQVContractTypes* types,
                               TQVSchemaFieldDefinitions* definitions, TQuarnelServer* session,
                               const std::function<bool()>& ask);
