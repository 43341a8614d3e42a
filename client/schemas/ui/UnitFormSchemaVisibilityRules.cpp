/*
 * Wraps the company search editor in a modal dialog, so that the rule for showing a schema page or
 * field can be edited. Execute calls SetUp, which writes the texts for the object kind and loads
 * the rule into the embedded frame, and then waits for OK or Cancel. The dialog holds no rule of
 * its own: GetRuleXml asks the frame for it, so SetUp has to run first.
 */
#include "client/schemas/ui/UnitFormSchemaVisibilityRules.h"

#include <QLabel>
#include <QVBoxLayout>

#include "client/schemas/ui/UnitFrameCompanySearch.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitMenus.h"

TFormSchemaVisibilityRules::TFormSchemaVisibilityRules(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormSchemaVisibilityRules");
  SetCaption(SVisibilityRulesCaption);
  SetPosition(TPosition::poScreenCenter);
  resize(780, 420);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  PanelTitle = new TPanel(this, "PanelTitle");
  PanelTitle->SetColor(clWhite);
  auto* title = new QVBoxLayout(PanelTitle);
  title->setContentsMargins(12, 8, 12, 8);
  LabelTitleCompanyRuleEditor = new QLabel(PanelTitle);
  LabelTitleCompanyRuleEditor->setObjectName("LabelTitleCompanyRuleEditor");
  QFont bold = LabelTitleCompanyRuleEditor->font();
  bold.setBold(true);
  LabelTitleCompanyRuleEditor->setFont(bold);
  LabelDescriptionCompanyRuleEditor = new QLabel(PanelTitle);
  LabelDescriptionCompanyRuleEditor->setObjectName("LabelDescriptionCompanyRuleEditor");
  LabelDescriptionCompanyRuleEditor->setWordWrap(true);
  title->addWidget(LabelTitleCompanyRuleEditor);
  title->addWidget(LabelDescriptionCompanyRuleEditor);
  layout->addWidget(PanelTitle);

  FrameCompanySearch = CreateFrame<TFrameCompanySearch>(this);
  FrameCompanySearch->PanelSearchCategory->hide();
  layout->addWidget(FrameCompanySearch, 1);

  ActionList = new TActionList(this, "ActionList");
  ActionOK = ActionList->AddAction("ActionOK", "&OK", [this](TAction*) { SetModalResult(mrOk); });
  ActionCancel = ActionList->AddAction("ActionCancel", "C&ancel", [this](TAction*) { SetModalResult(mrCancel); });
  // OK and Cancel join the frame's own tool bar behind a separator, as the dialog has no button
  // row.
  FrameCompanySearch->ToolBar->addSeparator();
  FrameCompanySearch->ToolBar->addAction(ActionOK);
  FrameCompanySearch->ToolBar->addAction(ActionCancel);
}

void TFormSchemaVisibilityRules::SetUp(const std::string& catalogueXml, const std::string& ruleXml, int objectKind,
                                       const TXMLNode& subdomainInfo) {
  // Any kind other than vokField counts as a page. Untranslated, vokField gives the caption "Field
  // Visibility Rules", and the description says "this field" because the name is put in lower case
  // there.
  const std::string objectName = TranslatedText(objectKind == vokField ? SFieldName : SPageName);
  const std::string caption = Format(TranslatedText(SVisibilityFormTitle), {objectName});
  SetCaption(caption);
  LabelTitleCompanyRuleEditor->setText(QString::fromStdString(caption));
  LabelDescriptionCompanyRuleEditor->setText(
      QString::fromStdString(Format(TranslatedText(SVisibilityFormDescription), {LowerCase(objectName)})));
  FrameCompanySearch->Setup(catalogueXml, ruleXml, csmVisibility, subdomainInfo);
  // Setup sets this panel's visibility from the mode, so hiding it has to come after that call.
  FrameCompanySearch->PanelSearchCategory->hide();
}

bool TFormSchemaVisibilityRules::Execute(const std::string& catalogueXml, const std::string& ruleXml, int objectKind,
                                         const TXMLNode& subdomainInfo) {
  SetUp(catalogueXml, ruleXml, objectKind, subdomainInfo);
  return ShowModal() == mrOk;
}

// With incomplete rows the frame warns the user and returns the rule XML it last kept, if there is
// one, instead of the edited rows.
std::string TFormSchemaVisibilityRules::GetRuleXml() { return FrameCompanySearch->GetRuleXml(); }
