#pragma once
// What the clone dialog prepares, without widgets: the source project, the new name and start
// time, the parts to copy with their dependencies, the checks before Finish and the clone
// request itself.

#include <string>
#include <string_view>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* CloneEventTextNamespace = "TFormCloneEvent";
inline constexpr const char* SPromptNameTruncated =
    "_CPromptNameTruncated|The length of this project's name after cloning exceeds the allowable database length and "
    "therefore will be truncated. You may edit the truncated name in the next screen.";
inline constexpr const char* SCloneName = "_CCloneName|Clone of Project: ";
inline constexpr const char* SErrorSurveysLockedByDefault =
    "_CErrorSurveysLockedByDefault|The survey responses and evaluations cannot be cloned because your administrator "
    "requires all new surveys to be locked with no responses.";
inline constexpr const char* SErrorLockedSurvey =
    "_CErrorLockedSurvey|The survey responses and evaluations cannot be cloned because one or more surveys in this "
    "project are locked.  You may clone the responses and evaluations after all surveys in this project have been "
    "unlocked.";
inline constexpr const char* SErrorCannotCloneBidsForSealedProject =
    "_CErrorCannotCloneBidsForSealedProject|The bids cannot be cloned because the new project will be sealed.  Please "
    "uncheck the Bids selection and try again.";
inline constexpr const char* SNodeDutchAuctionClone =
    "_CNodeDutchAuctionClone|The cloning of Dutch Auctions is not allowed at this time.";

// The longest name the service stores, in characters.
inline constexpr size_t CloneNameMaxLength = 182;

QUARNEL_DECLARE_ERROR(ECloneEventError, EQuarnelError)

// The first count characters of UTF-8 text, never cutting inside a character.
std::string Utf8Prefix(std::string_view text, size_t count);

// The parts of the project to copy, as the dialog's check boxes show them.
struct TCloneEventParts {
  bool LotsAndItems = true;
  bool Attendees = true;
  bool Bids = false;
  bool EventPackage = true;
  bool EventForum = true;
  bool EventMessages = true;
  bool Surveys = true;
  bool SurveyResponses = false;
  // Filled by ApplyDependencies.
  bool BidsEnabled = true;
  bool SurveyResponsesEnabled = false;

  // Bids need lots and attendees, survey responses need attendees and surveys; a box that
  // loses what it needs is disabled and unchecked.
  void ApplyDependencies();
};

class TCloneEvent {
public:
  // Parses the source project; true when its name had to be cut (the caller tells the user).
  bool Load(const std::string& xml);
  const TXMLNode& Source() const { return FSource; }
  // "Clone of Project: " and the (cut) name of the source.
  std::string InitialName() const;
  bool HasStartTime() const;
  // The source's start as local time; without one, noon of today (local).
  TDateTime InitialStartTime() const;
  // The checks of Finish, in order; each raises with its message.
  void CheckFinish(const TCloneEventParts& parts, const TXMLNode& subdomainInfo) const;
  // The qn:cloneevent request: the attributes, then a copy of the source project.
  std::string GetCloneXML(const std::string& name, TDateTime localStart, const TCloneEventParts& parts) const;

private:
  TXMLNode FSource;
  std::string FName;
};
