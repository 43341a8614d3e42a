/*
 * Edits one custom constraint on a single page, with the project's XML beside it for reference.
 * EditConstraint fills the controls, asks for the expert confirmation and shows the dialog only
 * when that succeeds. From then on each edit copies the controls into FEdit, which decides whether
 * Finish is enabled. Finish checks the style sheets before it closes, and GetConstraintXml builds
 * the result from the controls as they stand.
 */
#include "client/optimization/ui/UnitFormBidOptimizationCustomConstraint.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QThread>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/optimization/ui/UnitOptimizationDialogParts.h"
#include "client/shell/ui/UnitPasswordDialog.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

QPlainTextEdit* CodeMemo(QWidget* parent, const char* name) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(name);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // The tab stop is four spaces wide, measured in the memo's own font, so the fixed font has to be
  // set before this line.
  memo->setTabStopDistance(QFontMetricsF(memo->font()).horizontalAdvance(' ') * 4);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  return memo;
}

QWidget* Captioned(QWidget* parent, const char* caption, QWidget* control) {
  auto* panel = new QWidget(parent);
  auto* box = new QVBoxLayout(panel);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(new QLabel(caption, panel));
  // The control was created with the splitter as its parent. Moving it under the panel makes
  // caption and control one splitter pane, and the panel now owns the control.
  control->setParent(panel);
  box->addWidget(control, 1);
  return panel;
}

}  // namespace

TFormBidOptimizationCustomConstraint::TFormBidOptimizationCustomConstraint(QWidget* owner) : TQuarnelBidOptimizationForm(owner) {
  SetUpOptimizationEditor(this, "FormBidOptimizationCustomConstraint", "Custom Constraint Properties", 1100, 760);
  // Wait is a public hook that a caller may replace or empty. The default blocks the calling
  // thread, so the user interface does not respond during the pause.
  Wait = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
  auto* layout = new QVBoxLayout(this);
  AddOptimizationDialogHeader(this, layout, "Custom Constraint Properties",
                              "Custom constraints are used to define any required constraints that extend beyond the scope "
                              "of the other available constraints.  Custom constraints should only be written by "
                              "optimization experts.");
  auto* split = new QSplitter(Qt::Horizontal, this);
  MemoEventXML = CodeMemo(split, "MemoEventXML");
  MemoEventXML->setReadOnly(true);
  split->addWidget(Captioned(split, "Project XML", MemoEventXML));
  auto* right = new QSplitter(Qt::Vertical, split);
  EditName = new QLineEdit(right);
  EditName->setObjectName("EditName");
  right->addWidget(Captioned(right, "Constraint Name", EditName));
  MemoDescription = new QPlainTextEdit(right);
  MemoDescription->setObjectName("MemoDescription");
  right->addWidget(Captioned(right, "Constraint Description", MemoDescription));
  MemoConstraintText = CodeMemo(right, "MemoConstraintText");
  right->addWidget(Captioned(right, "Constraint Text", MemoConstraintText));
  MemoDataText = CodeMemo(right, "MemoDataText");
  right->addWidget(Captioned(right, "Data Text", MemoDataText));
  // The indexes follow the order of the addWidget calls: 0 name, 1 description, 2 constraint text,
  // 3 data text. Extra height goes 1:3:3 to the last three, and a new pane in between would shift
  // these numbers.
  right->setStretchFactor(0, 0);
  right->setStretchFactor(1, 1);
  right->setStretchFactor(2, 3);
  right->setStretchFactor(3, 3);
  split->addWidget(right);
  split->setStretchFactor(0, 2);
  split->setStretchFactor(1, 3);
  layout->addWidget(split, 1);
  // The shared wizard row is reused for one page: its Next action is renamed to Finish, and Back
  // has an empty handler and stays disabled.
  const TWizardButtonRow buttons = CreateWizardButtonRow(
      this, layout, 2000,
      {[] {}, [this] { ButtonBack->setEnabled(false); }, [this] { ActionFinishExecute(); }, [this] { ActionFinishUpdate(); },
       [] { ShowHelpContents(); }});
  ActionList = buttons.ActionList;
  ActionFinish = buttons.ActionNext;
  ActionFinish->SetName("ActionFinish");
  ActionFinish->SetCaption("Finish");
  ActionHelp = buttons.ActionHelp;
  ButtonBack = buttons.ButtonBack;
  ButtonFinish = buttons.ButtonNext;
  ButtonFinish->setObjectName("ButtonFinish");
  ButtonCancel = buttons.ButtonCancel;
  ButtonHelp = buttons.ButtonHelp;
  buttons.ActionBack->SetEnabled(false);
  // MemoDescriptionChange serves the name and the three memos.
  const auto changed = [this] {
    // QPlainTextEdit emits textChanged for setPlainText too, so without this test loading would
    // count as an edit.
    if (FLoading) return;
    FEdit.Modified = true;
    ActionFinishUpdate();
  };
  connect(EditName, &QLineEdit::textEdited, this, changed);
  for (QPlainTextEdit* memo : {MemoDescription, MemoConstraintText, MemoDataText})
    connect(memo, &QPlainTextEdit::textChanged, this, changed);
}

void TFormBidOptimizationCustomConstraint::LoadConstraint(const std::string& constraintXml, const TXMLNode& eventXml) {
  // The flag also protects the loaded values. Without it, filling MemoDescription would run
  // ReadControls, which would copy the still old constraint and data memos over FEdit before their
  // own lines below had shown the new text.
  FLoading = true;
  FEdit.Load(constraintXml, eventXml);
  EditName->setText(QString::fromStdString(FEdit.Name));
  MemoDescription->setPlainText(QString::fromStdString(FEdit.Description));
  MemoConstraintText->setPlainText(QString::fromStdString(FEdit.ConstraintText));
  MemoDataText->setPlainText(QString::fromStdString(FEdit.DataText));
  MemoEventXML->setPlainText(QString::fromStdString(FEdit.EventText()));
  FLoading = false;
  FEdit.Modified = false;
  ActionFinishUpdate();
}

// Asks in a fixed order: the warning, then whether a password is stored at all, then the password
// itself. With none stored, or with StoredPassword empty, it reports the error and returns false
// without prompting. Otherwise the loop has no limit on tries and ends on a match or when the
// prompt is cancelled.
bool TFormBidOptimizationCustomConstraint::ConfirmExpert() {
  if (QuarnelPrompt().MessageDlg(TranslatedText(SCustomConstraintWarning), TMsgDlgType::mtWarning,
                                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return false;
  const std::string stored = StoredPassword ? StoredPassword() : std::string();
  if (stored.empty()) {
    QuarnelPrompt().MessageDlg(TranslatedText(SErrorNoCustomConstraintPassword), TMsgDlgType::mtError,
                               TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return false;
  }
  for (;;) {
    std::string entered;
    auto dialog = CreateForm<TPasswordDialog>(this);
    if (!dialog->ExecutePromptNoSave(TranslatedText(SCustomConstraintPasswordPrompt), entered)) return false;
    if (CustomConstraintPasswordMatches(entered, stored)) return true;
    // A wrong password costs 5000 ms, five seconds, before the error appears and the prompt opens
    // again.
    if (Wait) Wait(5000);
    QuarnelPrompt().MessageDlg(TranslatedText(SCustomConstraintPasswordError), TMsgDlgType::mtError,
                               TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
}

bool TFormBidOptimizationCustomConstraint::EditConstraint(const std::string& constraintXml, const TXMLNode& eventXml,
                                                          const TXMLNode&) {
  LoadConstraint(constraintXml, eventXml);
  // A refused confirmation gives the same false as Cancel in the dialog, so the caller needs to
  // handle just one case.
  if (!ConfirmExpert()) return false;
  return ShowModal() == mrOk;
}

void TFormBidOptimizationCustomConstraint::ReadControls() {
  FEdit.Name = EditName->text().toStdString();
  FEdit.Description = MemoDescription->toPlainText().toStdString();
  FEdit.ConstraintText = MemoConstraintText->toPlainText().toStdString();
  FEdit.DataText = MemoDataText->toPlainText().toStdString();
}

void TFormBidOptimizationCustomConstraint::ActionFinishExecute() {
  ReadControls();
  // A sheet that does not compile is refused here with the processor's message, not at the run.
  FEdit.CheckStylesheets();
  SetModalResult(mrOk);
}

void TFormBidOptimizationCustomConstraint::ActionFinishUpdate() {
  if (!ActionFinish) return;
  // CanFinish judges FEdit and not the controls, so they are copied on every update.
  ReadControls();
  ActionFinish->SetEnabled(FEdit.CanFinish());
}

std::string TFormBidOptimizationCustomConstraint::GetConstraintXml() {
  ReadControls();
  return FEdit.GetConstraintXml();
}
