#pragma once
// A created, changed or imported contract run through the user's enabled move and hide filters
// on the client, so that it lands where the service will put it, and the notice that tells the
// user why it moved or disappeared.

#include <functional>
#include <string>
#include <vector>

class TQVContract;
class TQVContractDashboard;
class TQVContractFilter;
class TQVContractFilters;
class TQVContractManagementEnabledFilters;
class TQVDataObject;
class TQVSchemaFieldDefinitions;

inline constexpr const char* SMessageContractMoved =
    "_CMessageContractMoved|The contract \"%s\" has been moved due to the following enabled filter(s): %s";
inline constexpr const char* SMessageContractHidden =
    "_CMessageContractHidden|The contract \"%s\" has been hidden due to the following enabled filter(s): %s";
inline constexpr const char* SUnknownRootFolder = "Unknown root folder";
// How long a notice stays, in milliseconds.
inline constexpr int ContractAlertCloseDelay = 5000;

class TContractFilterPlacement {
public:
  // The service's answers: a filter not yet received is requested; the collected moves are sent.
  std::function<void(TQVDataObject& object)> Request;
  std::function<void(TQVDataObject& object)> Send;
  // A notice with its text (translated) and close delay.
  std::function<void(const std::string& text, int closeDelay)> ShowAlert;

  // Neither list is owned; the dashboard holds the folder trees the contracts are moved in.
  TContractFilterPlacement(TQVContractFilters& filters, TQVContractManagementEnabledFilters& enabled,
                           TQVSchemaFieldDefinitions* definitions, TQVContractDashboard& dashboard)
      : FFilters(filters), FEnabled(enabled), FDefinitions(definitions), FDashboard(dashboard) {}

  // For each contract, the move filters, then the hide filters; the moves in one request at the end.
  void Apply(const std::vector<TQVContract*>& contracts);
  // Whether the filter's condition holds for the contract; its received results follow.
  bool Matches(TQVContractFilter& filter, TQVContract& contract);

private:
  void MoveLocally(TQVContract& contract, int accessLevel, const std::string& folderId);

  TQVContractFilters& FFilters;
  TQVContractManagementEnabledFilters& FEnabled;
  TQVSchemaFieldDefinitions* FDefinitions;
  TQVContractDashboard& FDashboard;
};
