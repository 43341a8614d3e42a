/*
 * Edits the name and description of one clause on a private copy and refuses a name that another
 * clause in the library uses. The constructor builds the controls and, if there is a server,
 * requests the library into FLibrary. Load copies the clause into FClause and fills the controls;
 * ButtonOKClick writes them back to FClause, validates it and compares the name with the library.
 * InstallContractClausePropertiesEditor registers the dialog as the clause editor, and there the
 * caller's object is changed only after OK.
 */
#include "client/contractdocs/ui/UnitFormQVContractClauseProperties.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/contractdocs/UnitQVContractClauseUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitDialogButtonRows.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Changes a copy of the label's own font, so family and size stay as the label has them. The
// parent widget owns the label.
QLabel* BoldLabel(QWidget* parent, const char* name, const char* text) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setObjectName(name);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

}  // namespace

// FClause and FLibrary start as empty objects, so GetClause and Library can return references even
// before Load.
TFormQVContractClauseProperties::TFormQVContractClauseProperties(QWidget* owner)
    : TQuarnelForm(owner), FClause(TQVContractClause::Create()), FLibrary(TQVContractClauseLibrary::Create()) {
  SetName("FormQVContractClauseProperties");
  SetCaption("Contract Clause Properties");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* header = new QWidget(this);
  header->setObjectName("PanelHeader");
  // A child widget does not paint its background by default; without this the white set in the
  // palette below would not show.
  header->setAutoFillBackground(true);
  QPalette palette = header->palette();
  palette.setColor(QPalette::Window, Qt::white);
  header->setPalette(palette);
  auto* headerLayout = new QVBoxLayout(header);
  headerLayout->setContentsMargins(16, 10, 16, 10);
  LabelHeader = BoldLabel(header, "LabelHeader", "Clause Properties");
  LabelHeaderText = new QLabel(
      "Specify the name and description for the clause that will be displayed in the Clause Library.", header);
  LabelHeaderText->setObjectName("LabelHeaderText");
  LabelHeaderText->setWordWrap(true);
  headerLayout->addWidget(LabelHeader);
  headerLayout->addWidget(LabelHeaderText);
  layout->addWidget(header);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  layout->addWidget(line);

  auto* body = new QWidget(this);
  auto* grid = new QGridLayout(body);
  grid->setContentsMargins(16, 12, 16, 12);
  grid->addWidget(BoldLabel(body, "LabelGeneral", "General Information"), 0, 0, 1, 2);
  auto* nameLabel = new QLabel("&Name:", body);
  EditName = new QLineEdit(body);
  EditName->setObjectName("EditName");
  // The buddy gives the "&" shortcut in the label a target: Alt+N moves the focus to the name
  // field.
  nameLabel->setBuddy(EditName);
  grid->addWidget(nameLabel, 1, 0);
  grid->addWidget(EditName, 1, 1);
  auto* descriptionLabel = new QLabel("&Description:", body);
  MemoDescription = new QPlainTextEdit(body);
  MemoDescription->setObjectName("MemoDescription");
  descriptionLabel->setBuddy(MemoDescription);
  grid->addWidget(descriptionLabel, 2, 0, Qt::AlignTop);
  grid->addWidget(MemoDescription, 2, 1);
  layout->addWidget(body, 1);

  AddOkCancelHelpRow(this, layout, ButtonOK, ButtonCancel, ButtonHelp)->setContentsMargins(16, 0, 16, 12);
  connect(ButtonOK, &QPushButton::clicked, this, [this] {
    if (ButtonOKClick()) SetModalResult(mrOk);
  });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(ButtonHelp, &QPushButton::clicked, this,
          [this] { SafeCall(this, [] { ShowFormHelp(ContractClausePropertiesHelpContext); }); });
  resize(460, 300);
  // The library the names are checked against, as the service holds it now.
  if (GQuarnelServer) RequestDataObject(*GQuarnelServer, *FLibrary);
}

TFormQVContractClauseProperties::~TFormQVContractClauseProperties() = default;

// A null clause starts a new, empty one. The copy keeps the caller's clause unchanged while the
// user types.
void TFormQVContractClauseProperties::Load(TQVContractClause* clause) {
  FClause = clause != nullptr ? TQVContractClause::CreateCopy(*clause) : TQVContractClause::Create();
  EditName->setText(QString::fromStdString(FClause->GetName().GetAsString()));
  // The stored line breaks become "\n" for the plain text box; ButtonOKClick turns them back with
  // ReplaceWithBr.
  MemoDescription->setPlainText(QString::fromStdString(ReplaceBr(FClause->GetDescription().GetAsString(), "\n")));
}

bool TFormQVContractClauseProperties::Execute(TQVContractClause* clause) {
  Load(clause);
  return ShowModal() == mrOk;
}

// Reads the name from FClause and not from EditName, so the edit has to be stored there first, as
// ButtonOKClick does. It reports a clash by throwing. If the library holds "Payment" under another
// ID, "PAYMENT" is refused, because AnsiSameText ignores case.
void TFormQVContractClauseProperties::CheckDuplicateName() {
  const std::string name = FClause->GetName().GetAsString();
  const std::string id = FClause->GetContractClauseID().GetAsString();
  TQVContractClauseList& clauses = FLibrary->GetList();
  for (int i = 0; i < clauses.Count(); ++i) {
    TQVContractClause& other = clauses.GetItem(i);
    // An entry with the same ID is the clause being edited, whose own name is no clash. The name
    // of a deleted clause may be used again.
    if (other.GetContractClauseID().GetAsString() == id || other.GetIsDeleted().GetAsBoolean()) continue;
    if (AnsiSameText(other.GetName().GetAsString(), name))
      throw EQVContractDocumentError(Format(TranslatedText(SErrorDuplicateClauseName), {name}));
  }
}

bool TFormQVContractClauseProperties::ButtonOKClick() {
  try {
    // Trimmed before the comparison, so " Payment " is stored and checked as "Payment".
    FClause->GetName().SetAsString(Trim(EditName->text().toStdString()));
    FClause->GetDescription().SetAsString(ReplaceWithBr(MemoDescription->toPlainText().toStdString(), "\n"));
    FClause->Validate();
    // Runs after Validate, so a clause that is invalid in itself is reported first. Both throw,
    // and the handler below shows one message for each attempt.
    CheckDuplicateName();
  } catch (const std::exception& e) {
    MessageDlg(e.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return false;
  }
  return true;
}

void InstallContractClausePropertiesEditor() {
  // Starts from the editors already registered and replaces one entry, so the others are still
  // there when the set is stored again.
  TContractClauseEditors editors = GetContractClauseEditors();
  editors.EditClauseProperties = [](TQVContractClause& copy) {
    std::unique_ptr<TFormQVContractClauseProperties> dialog = CreateForm<TFormQVContractClauseProperties>(nullptr);
    // On Cancel the caller's object has not been touched, and false tells the caller so.
    if (!dialog->Execute(&copy)) return false;
    // Only the two fields the dialog edits are taken back; the rest of the caller's clause stays
    // as it is.
    copy.GetName().SetAsString(dialog->GetClause().GetName().GetAsString());
    copy.GetDescription().SetAsString(dialog->GetClause().GetDescription().GetAsString());
    return true;
  };
  SetContractClauseEditors(std::move(editors));
}
