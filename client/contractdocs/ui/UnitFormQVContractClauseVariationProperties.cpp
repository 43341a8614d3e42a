/*
 * Edits the name, description and formatted text of one clause variation on a private copy. The
 * constructor builds the controls, with FrameTextEditor for the text page and FTextEditor as the
 * link between that page and the variation. Load copies the variation, fills the fields, binds the
 * editor to the template, contract type and field definitions, fills the insert menus and then
 * hands over the copy. ButtonOKClick collects fields and text into FVariation, stamps and
 * validates it. The caller's variation is not written to here.
 */
#include "client/contractdocs/ui/UnitFormQVContractClauseVariationProperties.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/contractdocs/UnitContractClauseRulesEditing.h"
#include "client/contractdocs/ui/UnitContractClauseTextEditor.h"
#include "client/contractdocs/ui/UnitContractClauseWindowParts.h"
#include "client/contractdocs/ui/UnitFrameTinyMCE.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitDialogButtonRows.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

TFormQVContractClauseVariationProperties::TFormQVContractClauseVariationProperties(QWidget* owner,
                                                                                   TFrameBrowserFactory browserFactory)
    : TQuarnelForm(owner), FVariation(TQVContractClauseVariation::Create()) {
  SetName("FormQVContractClauseVariationProperties");
  SetCaption("Clause Variation");
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  AddClauseWindowHeader(this, layout, "Clause Variation",
                        "A clause variation is a version of the clause that may be used based on one or more rules, or "
                        "the user may select it from a list of possible variations at the time the document is generated.");

  auto* body = new QWidget(this);
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(12, 8, 12, 8);
  auto* general = new QLabel("General Information", body);
  QFont bold = general->font();
  bold.setBold(true);
  general->setFont(bold);
  bodyLayout->addWidget(general);
  auto* grid = new QGridLayout();
  auto* nameLabel = new QLabel("&Name:", body);
  EditName = new QLineEdit(body);
  EditName->setObjectName("EditName");
  nameLabel->setBuddy(EditName);
  grid->addWidget(nameLabel, 0, 0);
  grid->addWidget(EditName, 0, 1);
  auto* descriptionLabel = new QLabel("&Description:", body);
  MemoDescription = new QPlainTextEdit(body);
  MemoDescription->setObjectName("MemoDescription");
  // A fixed height here leaves the window's extra height to the text editor, which is added with
  // stretch 1.
  MemoDescription->setFixedHeight(64);
  descriptionLabel->setBuddy(MemoDescription);
  grid->addWidget(descriptionLabel, 1, 0, Qt::AlignTop);
  grid->addWidget(MemoDescription, 1, 1);
  bodyLayout->addLayout(grid);
  auto* textLabel = new QLabel("Variation Text", body);
  textLabel->setFont(bold);
  bodyLayout->addWidget(textLabel);
  auto* toolbar = new QToolBar(body);
  toolbar->setObjectName("ToolbarText");
  // These items are not shown themselves. They supply the submenus that the two buttons open, so
  // they have to exist before setMenu.
  MenuInsertField = new TMenuItem(this, "MenuInsertField", "Insert Field");
  MenuInsertReference = new TMenuItem(this, "MenuInsertReference", "Insert Reference");
  ButtonInsertField = new QToolButton(toolbar);
  ButtonInsertField->setObjectName("ButtonInsertField");
  ButtonInsertField->setText("Insert Field");
  // A click opens the menu at once, as the button has no action of its own.
  ButtonInsertField->setPopupMode(QToolButton::InstantPopup);
  ButtonInsertField->setMenu(MenuInsertField->SubMenu());
  ButtonInsertReference = new QToolButton(toolbar);
  ButtonInsertReference->setObjectName("ButtonInsertReference");
  ButtonInsertReference->setText("Insert Reference");
  ButtonInsertReference->setPopupMode(QToolButton::InstantPopup);
  ButtonInsertReference->setMenu(MenuInsertReference->SubMenu());
  toolbar->addWidget(ButtonInsertField);
  toolbar->addWidget(ButtonInsertReference);
  bodyLayout->addWidget(toolbar);
  // The factory is handed on to the frame and must not be used after this line.
  FrameTextEditor = new TFrameTinyMCE(body, std::move(browserFactory));
  FrameTextEditor->setObjectName("FrameTextEditor");
  bodyLayout->addWidget(FrameTextEditor, 1);
  layout->addWidget(body, 1);

  AddOkCancelHelpRow(this, layout, ButtonOK, ButtonCancel, ButtonHelp)->setContentsMargins(12, 0, 12, 10);
  connect(ButtonOK, &QPushButton::clicked, this, [this] {
    if (ButtonOKClick()) SetModalResult(mrOk);
  });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(ButtonHelp, &QPushButton::clicked, this,
          [this] { SafeCall(this, [] { ShowHelpTopic(ClauseVariationPropertiesHelpContext); }); });
  // Takes a reference to the frame, so the frame has to be created first.
  FTextEditor = std::make_unique<TContractClauseVariationTextEditor>(*FrameTextEditor);
  // The reference menu is filled again each time it opens, so it shows what the editor offers at
  // that moment. The field menu is filled once per Load.
  MenuInsertReference->OnPopup = [this](TMenuItem*) {
    SafeCall(this, [this] { FTextEditor->FillInsertReferenceMenu(MenuInsertReference); });
  };
  resize(820, 640);
}

// The text editor refers to FrameTextEditor and was given the address of FVariation, so it is
// released first, whatever the order of the members. The child widgets are deleted later, in the
// QWidget destructor.
TFormQVContractClauseVariationProperties::~TFormQVContractClauseVariationProperties() { FTextEditor.reset(); }

// The order of the calls matters: copy, Bind, menus, then SetVariation. It shows nothing itself,
// so Execute calls ShowModal afterwards.
void TFormQVContractClauseVariationProperties::Load(TQVContractClauseVariation* variation,
                                                    TQVContractDocumentTemplate* documentTemplate,
                                                    TQVSchemaFieldDefinitions* fieldDefinitions,
                                                    TQVContractType* contractType) {
  FVariation = CopyVariationForEditing(variation);
  EditName->setText(QString::fromStdString(FVariation->GetName().GetAsString()));
  // The stored line breaks become "\n" for the plain text box, and ButtonOKClick converts them
  // back.
  MemoDescription->setPlainText(QString::fromStdString(ReplaceBr(FVariation->GetDescription().GetAsString(), "\n")));
  // Comes before the menus are filled: those calls get only the menu, so the fields and references
  // on offer have to come from what is bound here.
  FTextEditor->Bind(documentTemplate, contractType, fieldDefinitions);
  FTextEditor->FillInsertFieldMenu(MenuInsertField);
  FTextEditor->FillInsertReferenceMenu(MenuInsertReference);
  // Needed on every Load, because the assignment to FVariation above replaced the object that
  // SaveText writes to. The editor gets a plain pointer; FVariation stays the owner.
  FTextEditor->SetVariation(FVariation.get());
}

bool TFormQVContractClauseVariationProperties::Execute(TQVContractClauseVariation* variation,
                                                       TQVContractDocumentTemplate* documentTemplate,
                                                       TQVSchemaFieldDefinitions* fieldDefinitions,
                                                       TQVContractType* contractType) {
  Load(variation, documentTemplate, fieldDefinitions, contractType);
  return ShowModal() == mrOk;
}

// Gathers everything into the copy before judging it. If a step throws, the message is shown and
// false keeps the window open; the controls still hold what the user typed, and the next OK
// collects it again.
bool TFormQVContractClauseVariationProperties::ButtonOKClick() {
  try {
    // Trimmed, so a name made only of blanks reaches Validate as an empty one.
    FVariation->GetName().SetAsString(Trim(EditName->text().toStdString()));
    FVariation->GetDescription().SetAsString(ReplaceWithBr(MemoDescription->toPlainText().toStdString(), "\n"));
    // A page still loading has no content yet: reading it would empty the text.
    if (FrameTextEditor->PageReady()) FTextEditor->SaveText();
    // Stamped after the text is taken over and before Validate, so the check sees the variation
    // with its text and its stamp.
    StampRevision(*FVariation, SignedInUser());
    FVariation->Validate();
  } catch (const std::exception& e) {
    MessageDlg(e.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return false;
  }
  return true;
}
