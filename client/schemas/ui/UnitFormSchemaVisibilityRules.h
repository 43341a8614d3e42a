#pragma once
// "Visibility Rules": the criteria under which a schema page or field is shown, edited with the
// search rule editor in visibility mode. The schema editor keeps the chosen rule's id.

#include <string>

#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/xml/XmlDom.h"

class QLabel;
class TAction;
class TActionList;
class TFrameCompanySearch;
class TPanel;

inline constexpr const char* SVisibilityRulesCaption = "Visibility Rules";
inline constexpr const char* SPageName = "_CPageName|Page";
inline constexpr const char* SFieldName = "_CFieldName|Field";
inline constexpr const char* SVisibilityFormTitle = "_CFormTitle|%s Visibility Rules";
inline constexpr const char* SVisibilityFormDescription =
    "_CFormDescription|Set the criteria that must be met for this %s to be visible.";

// Object kinds.
inline constexpr int vokPage = 0;
inline constexpr int vokField = 1;

class TFormSchemaVisibilityRules : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormSchemaVisibilityRules(QWidget* owner = nullptr);

  // The texts for the object kind, the editor set up in visibility mode, then shown modally;
  // true on OK.
  bool Execute(const std::string& catalogueXml, const std::string& ruleXml, int objectKind,
               const TXMLNode& subdomainInfo);
  // The editor's rule XML (checked for completeness).
  std::string GetRuleXml();
  // Without showing: the texts and the editor's setup.
  void SetUp(const std::string& catalogueXml, const std::string& ruleXml, int objectKind,
             const TXMLNode& subdomainInfo);

  TPanel* PanelTitle;
  QLabel* LabelTitleCompanyRuleEditor;
  QLabel* LabelDescriptionCompanyRuleEditor;
  TFrameCompanySearch* FrameCompanySearch;
  TActionList* ActionList;
  TAction* ActionOK;
  TAction* ActionCancel;
};
