#pragma once
// "Import Excel Bids": one bidder of a project and the bid workbook filled in by (or for) that
// bidder; afterwards the bids read out of the workbook through the project's bid cell map and
// the request that uploads the workbook as the bidder's spreadsheet bid.

#include <memory>
#include <string>
#include <vector>

#include "client/core/UnitQuarnelSessionHelpers.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/xml/XmlDom.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class TAction;
class TActionList;
class TButton;
class TComboBox;

inline constexpr int ExcelBidImportHelpContext = 4222;
inline constexpr const char* SNoBidders = "_CNoBidders|(no bidders)";
inline constexpr const char* SExcelBidImportFilter = "Excel Files|*.xls;*.xlsx";
inline constexpr const char* SExcelBidImportDialogTitle = "Select Excel File";
// Why Finish is not available yet, shown under the file. %s: the file.
inline constexpr const char* SReasonNoBidders = "_CReasonNoBidders|This project has no bidders to import bids for.";
inline constexpr const char* SReasonChooseBidder = "_CReasonChooseBidder|Choose the bidder whose bids the workbook holds.";
inline constexpr const char* SReasonChooseFile =
    "_CReasonChooseFile|Choose the bidder's Excel workbook (.xls or .xlsx).";
inline constexpr const char* SReasonNoFile = "_CReasonNoFile|There is no file \"%s\".";
inline constexpr const char* SReasonNotExcelName =
    "_CReasonNotExcelName|\"%s\" is not an Excel workbook name (.xls or .xlsx).";
// %s: the file, %s: what the reader said.
inline constexpr const char* SErrorNotAWorkbook =
    "_CErrorNotAWorkbook|The file \"%s\" is not an Excel workbook, so no bids were read from it:\r\n\r\n%s";

class TFormExcelBidImport : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormExcelBidImport(QWidget* owner = nullptr);
  ~TFormExcelBidImport() override;

  // Keeps both nodes, fills the bidder list and shows the dialog; true on Finish.
  bool Execute(const TXMLNode& eventNode, const TXMLNode& excelBidCellsNode);
  // Execute without showing the dialog.
  void Load(const TXMLNode& eventNode, const TXMLNode& excelBidCellsNode);
  // The bids of the workbook for the chosen bidder; empty when it holds none. Raises what the
  // conversion raises.
  void BuildSubmitBids(std::string& xml) const;
  // The request that uploads the workbook as the chosen bidder's spreadsheet bid.
  void BuildUploadRequest(std::string& xml) const;
  std::string FileName() const;
  void SetFileName(const std::string& fileName);

  // "1" for a bidder who may bid (permission 1205), "0" for one listed in grey; empty for the
  // "(no bidders)" line.
  const std::vector<std::string>& BidderFlags() const { return FFlags; }
  // The attendee of the chosen entry; a null node when none is chosen.
  TXMLNode ChosenBidder() const;
  bool FileFlag() const { return FFileFlag; }
  // The entry's text colour when it is not selected.
  QColor EntryTextColor(int index) const;

  void ComboBoxBidderChange();
  void EditExcelFileChange();
  void ButtonExcelFileClick();
  void ActionFinishExecute();
  void ActionFinishUpdate();
  // What the user still has to do before Finish; empty when Finish is available.
  std::string FinishReason() const;
  void ActionHelpExecute();

  QGroupBox* GroupBoxBidder;
  QLabel* LabelBidder;
  TComboBox* ComboBoxBidder;
  QGroupBox* GroupBoxExcelFile;
  QLabel* LabelExcelFile;
  QLineEdit* EditExcelFile;
  TButton* ButtonExcelFile;
  // Why Finish is disabled; empty while it is enabled.
  QLabel* LabelFinishReason;
  TActionList* ActionList;
  TAction* ActionBack;
  TAction* ActionFinish;
  TAction* ActionHelp;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  void FillBidderList();

  TXMLNode FEventNode;
  TXMLNode FExcelBidCellsNode;
  // One per entry of ComboBoxBidder; null for the "(no bidders)" line.
  std::vector<std::unique_ptr<TQuarnelTreeNodeData>> FEntries;
  std::vector<std::string> FFlags;
  bool FFileFlag = false;
};
