#pragma once
// The award wizard's details page: one row per bidder, ticked when awarded, with the amount and
// a comment; qualified bidders only unless all are asked for.

#include <memory>
#include <vector>

#include "client/projects/UnitAwardManagement.h"
#include "platform/ui/UnitQuarnelFrame.h"

class QLabel;
class TAction;
class TActionList;
class TNextGrid;

// The grid's rows over the details model.
class TAwardDetailsGridHelper {
public:
  enum { ColCheckBox, ColCompany, ColAttendee, ColAccess, ColAmount, ColComments };

  explicit TAwardDetailsGridHelper(TNextGrid* grid);
  void SetProject(TQVProject* project, TAttendeeRoleLookup roles);
  void Fill(bool showAll);
  void RefreshRow(int row);
  void SaveRows();
  TQVEventAttendee* GetRowAttendee(int row) const;
  std::vector<TAwardDetailRow> Rows() const;
  // The rows ordered by a column (Company, Attendee, Access, Award Amount); stable.
  void SortBy(int column);
  TAwardDetailsModel* Model() const { return FModel.get(); }
  TNextGrid* Grid() const { return FGrid; }

private:
  TNextGrid* FGrid;
  TQVProject* FProject = nullptr;
  std::unique_ptr<TAwardDetailsModel> FModel;
  std::vector<TQVEventAttendee*> FRowAttendees;
  int FSortColumn = ColCompany;
};

class TFrameQVAwardDetails : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVAwardDetails(QWidget* parent = nullptr);
  ~TFrameQVAwardDetails() override;

  // Tests hand in the roles; the program looks in the subdomain's permission cache.
  void SetRoleLookup(TAttendeeRoleLookup roles) { FRoles = std::move(roles); }
  void SetProject(TQVProject* project);
  void Save();
  bool Validate();
  void ActionToggleQualifiedBiddersExecute();
  void RefreshTotal();
  bool ShowAll() const { return FShowAll; }

  TNextGrid* Grid;
  QLabel* LabelTotalAwardAmountValue;
  TActionList* ActionList;
  TAction* ActionToggleQualifiedBidders;
  std::unique_ptr<TAwardDetailsGridHelper> Helper;

private:
  void AmountEdited(int row, std::string& value);

  TQVProject* FProject = nullptr;
  TAttendeeRoleLookup FRoles;
  bool FShowAll = false;
  bool FEditingAmount = false;
};
