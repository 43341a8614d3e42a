#pragma once
// "Company Trigger: Send E-mail": one e-mail trigger of a company on its own copy — the e-mail
// document, whether it runs, its recipients and its execution criteria with the times grid.

#include <memory>
#include <string>

#include "client/suppliers/UnitCompanyTriggerEditing.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTreeWidget;
class TFrameQVCompanyTriggerExecutionCriteria;
class TFrameQVCompanyTriggerTimes;

namespace company_trigger_recipients {

class TFrameQVCompanyTriggerRecipients;

// A row of the recipient list; a user of the company, or any other recipient.
class TListItemHelperCompanyTriggerAttendee {
public:
  TListItemHelperCompanyTriggerAttendee(TCompanyEmailTriggerEditor& editor, int row) : FEditor(&editor), FRow(row) {}
  virtual ~TListItemHelperCompanyTriggerAttendee() = default;
  TCompanyEmailTriggerEditor::TRecipientRow& Row() const { return FEditor->Recipients().at(static_cast<size_t>(FRow)); }
  bool Fixed() const { return FEditor->IsFixed(FRow); }
  virtual bool IsCompanyUser() const = 0;

protected:
  TCompanyEmailTriggerEditor* FEditor;
  int FRow;
};

class TListItemHelperCompanyAttendee : public TListItemHelperCompanyTriggerAttendee {
public:
  using TListItemHelperCompanyTriggerAttendee::TListItemHelperCompanyTriggerAttendee;
  bool IsCompanyUser() const override { return true; }
};

class TListItemHelperTriggerAttendee : public TListItemHelperCompanyTriggerAttendee {
public:
  using TListItemHelperCompanyTriggerAttendee::TListItemHelperCompanyTriggerAttendee;
  bool IsCompanyUser() const override { return false; }
};

// The list of rows, drawn from the editor.
class TListViewHelperCompanyTriggerAttendees {
public:
  void Fill(QTreeWidget& list, TCompanyEmailTriggerEditor& editor);
};

class TFrameQVCompanyTriggerRecipients : public QWidget {
  Q_OBJECT

public:
  explicit TFrameQVCompanyTriggerRecipients(QWidget* parent = nullptr);
  void Load(TCompanyEmailTriggerEditor& editor);
  void Refresh();
  void AddRecipient();
  void RemoveRecipient();

  QTreeWidget* ListView;
  QPushButton* ButtonAddRecipient;
  QPushButton* ButtonRemoveRecipient;
  QCheckBox* CheckBoxAllUsers;

private:
  TCompanyEmailTriggerEditor* FEditor = nullptr;
  TListViewHelperCompanyTriggerAttendees FHelper;
  bool FFilling = false;
};

}  // namespace company_trigger_recipients

// The times grid inside the criteria.
class TFrameQVCompanyTriggerTimes : public QWidget {
  Q_OBJECT

public:
  explicit TFrameQVCompanyTriggerTimes(QWidget* parent = nullptr);
  void Load(TCompanyEmailTriggerEditor& editor);
  void Refresh();
  // The grid's controls into the editor's rows.
  void Store();
  void AddTime();
  void RemoveTime();

  QTableWidget* Grid;
  QPushButton* ButtonAddTime;
  QPushButton* ButtonRemoveTime;

private:
  TCompanyEmailTriggerEditor* FEditor = nullptr;
};

class TFrameQVCompanyTriggerExecutionCriteria : public QWidget {
  Q_OBJECT

public:
  explicit TFrameQVCompanyTriggerExecutionCriteria(QWidget* parent = nullptr);
  void Load(TCompanyEmailTriggerEditor& editor);
  void Store();
  void ShowCriterion();

  QRadioButton* RadioDate;
  QRadioButton* RadioCompletion;
  QRadioButton* RadioReview;
  QComboBox* ComboCompletion;
  QComboBox* ComboReview;
  TFrameQVCompanyTriggerTimes* FrameTimes;

private:
  TCompanyEmailTriggerEditor* FEditor = nullptr;
  bool FLoading = false;
};

class TFormQVCompanyEmailTriggerProperties : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVCompanyEmailTriggerProperties(QWidget* owner = nullptr);

  // Prepares the copy and shows the window modally; true on OK.
  bool Execute(const TQVCompanyTrigger* trigger, TQVCompany& company, TQVSchemaFieldDefinitions* definitions);
  // What Execute does before the window shows.
  void Load(const TQVCompanyTrigger* trigger, TQVCompany& company, TQVSchemaFieldDefinitions* definitions);
  TQVCompanyEmailTrigger& GetTrigger() { return FEditor.Trigger(); }
  TCompanyEmailTriggerEditor& Editor() { return FEditor; }

  void EditEmailDocument();
  // Stores and validates; closes with OK when nothing is refused.
  void ButtonOKClick();

  QLineEdit* EditEmailDocument_;
  QPushButton* ButtonEmailDocument;
  QCheckBox* CheckBoxEnabled;
  company_trigger_recipients::TFrameQVCompanyTriggerRecipients* FrameRecipients;
  TFrameQVCompanyTriggerExecutionCriteria* FrameCriteria;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;
  QPushButton* ButtonHelp;

private:
  TCompanyEmailTriggerEditor FEditor;
};
