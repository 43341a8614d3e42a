/*
 * Shows the companies-and-users frame in a modal window and returns its selection as XML, and
 * registers the form as the application's company picker.
 */
#include "client/suppliers/ui/UnitFormCompaniesAndUsers.h"

#include <QVBoxLayout>

#include "client/suppliers/ui/UnitFrameCompaniesAndUsers.h"
#include "platform/ui/UnitForms.h"

TFormCompaniesAndUsers::TFormCompaniesAndUsers(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormCompaniesAndUsers");
  SetCaption(SCaptionCompaniesAndUsers);
  SetPosition(TPosition::poScreenCenter);
  resize(900, 640);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Frame = new TFrameCompaniesAndUsers(this);
  layout->addWidget(Frame);
  // The picker never offers the dashboard.
  Frame->ShowDashboard = false;
  Frame->OnOK = [this](TFrameCompaniesAndUsers*) { SetModalResult(mrOk); };
  Frame->OnCancel = [this](TFrameCompaniesAndUsers*) { SetModalResult(mrCancel); };
}

TFormCompaniesAndUsers::~TFormCompaniesAndUsers() = default;

bool TFormCompaniesAndUsers::SelectCompaniesOrUsers(int mode, std::string& text) {
  text.clear();
  // The mode is set anew before each showing, since a form can be asked more than once.
  Frame->Initialize(mode);
  if (ShowModal() != mrOk) return false;
  Frame->GetSelectionXml(text);
  return true;
}

void InstallCompanyPicker() {
  // The factory makes a new form for each request and hands over its ownership.
  SetCompanyPickerFactory([]() -> std::unique_ptr<ICompanyPicker> { return CreateForm<TFormCompaniesAndUsers>(); });
}
