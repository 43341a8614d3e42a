/*
 * Lets the user pick one bidder and one Excel file in a modal dialog, then turns that choice into
 * two XML texts: the bids read from the workbook and an upload request. Load must run first,
 * because it keeps the two nodes and fills the list. After that, a change of bidder or file name
 * asks the action list to update, and FinishReason decides whether Finish is available and what
 * text explains a refusal. FEntries runs parallel to the combo box lines, and FFlags to the
 * bidders among them. Both Build methods read the controls afresh, so the form must outlive
 * Execute with its choice unchanged.
 */
#include "client/projects/ui/UnitFormExcelBidImport.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <filesystem>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/projects/UnitQuarnelExcelUtilities.h"
#include "client/projects/UnitWorkbookBids.h"
#include "client/projects/ui/UnitFinishButtonRow.h"
#include "client/shell/ui/UnitImportWizardPages.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Bound to the qn prefix on the root of the upload request, so another value here gives that
// element another qualified name.
constexpr const char* QnNamespace = "quarnel-node-2.2";

// Bidders who may not bid are drawn in grey; the selected entry in the highlight colours; the
// text 2 pixels right of the entry's edge.
class TBidderDelegate : public QStyledItemDelegate {
public:
  explicit TBidderDelegate(TFormExcelBidImport* form) : QStyledItemDelegate(form), FForm(form) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& palette = option.palette;
    // The view hands the same painter to entry after entry, so the pen and font set below must not
    // outlast this one.
    painter->save();
    painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
    // The row number doubles as the index into the form's flags, which holds because
    // FillBidderList adds lines and flags in the same order.
    painter->setPen(selected ? palette.highlightedText().color() : FForm->EntryTextColor(index.row()));
    painter->setFont(option.font);
    painter->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
  }

private:
  TFormExcelBidImport* FForm;
};

}  // namespace

TFormExcelBidImport::TFormExcelBidImport(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormExcelBidImport");
  SetCaption("Import Excel Bids");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);

  auto* layout = new QVBoxLayout(this);
  AddImportPageHeader(this, layout, "PanelHeader", "Import Bids from Excel",
                      "Once the Excel bid mapping has been completed, administrators can effortlessly import a "
                      "bidder's bids.  Simply select the bidder and Excel file.");

  GroupBoxBidder = new QGroupBox("Select the Bidder", this);
  GroupBoxBidder->setObjectName("GroupBoxBidder");
  auto* bidder = new QGridLayout(GroupBoxBidder);
  LabelBidder = new QLabel("&Bidder:", GroupBoxBidder);
  LabelBidder->setObjectName("LabelBidder");
  ComboBoxBidder = new TComboBox(GroupBoxBidder, "ComboBoxBidder");
  ComboBoxBidder->SetStyle(TComboBoxStyle::csDropDownList);
  ComboBoxBidder->setToolTip("The company name of the bidder");
  ComboBoxBidder->setItemDelegate(new TBidderDelegate(this));
  ComboBoxBidder->setMinimumWidth(380);
  LabelBidder->setBuddy(ComboBoxBidder);
  bidder->addWidget(LabelBidder, 0, 0);
  bidder->addWidget(ComboBoxBidder, 0, 1);
  bidder->setColumnStretch(1, 1);
  layout->addWidget(GroupBoxBidder);

  GroupBoxExcelFile = new QGroupBox("Select the Excel file", this);
  GroupBoxExcelFile->setObjectName("GroupBoxExcelFile");
  auto* file = new QGridLayout(GroupBoxExcelFile);
  LabelExcelFile = new QLabel("Excel &File:", GroupBoxExcelFile);
  LabelExcelFile->setObjectName("LabelExcelFile");
  EditExcelFile = new QLineEdit(GroupBoxExcelFile);
  EditExcelFile->setObjectName("EditExcelFile");
  LabelExcelFile->setBuddy(EditExcelFile);
  ButtonExcelFile = new TButton(GroupBoxExcelFile, "ButtonExcelFile", "...");
  // Room for four dots plus 16 pixels, one dot more than the caption needs, keeps the button
  // narrow beside the edit.
  ButtonExcelFile->setFixedWidth(ButtonExcelFile->fontMetrics().horizontalAdvance("....") + 16);
  file->addWidget(LabelExcelFile, 0, 0);
  file->addWidget(EditExcelFile, 0, 1);
  file->addWidget(ButtonExcelFile, 0, 2);
  file->setColumnStretch(1, 1);
  layout->addWidget(GroupBoxExcelFile);
  LabelFinishReason = new QLabel(this);
  LabelFinishReason->setObjectName("LabelFinishReason");
  LabelFinishReason->setWordWrap(true);
  layout->addWidget(LabelFinishReason);
  layout->addStretch(1);

  // Has to come before ButtonFinish and ActionList are used: this constructor sets neither itself,
  // and the change handlers connected below call ActionList.
  CreateFinishButtonRow(*this, layout, ExcelBidImportHelpContext);
  ButtonFinish->setDefault(true);

  connect(ComboBoxBidder, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { ComboBoxBidderChange(); });
  connect(EditExcelFile, &QLineEdit::textChanged, this, [this] { EditExcelFileChange(); });
  ButtonExcelFile->OnClick = [this](TButton*) { ButtonExcelFileClick(); };
}

TFormExcelBidImport::~TFormExcelBidImport() = default;

// The closing call recomputes FFileFlag even if the edit's text has not changed, since textChanged
// would not fire then and the file on disk may have come or gone.
void TFormExcelBidImport::Load(const TXMLNode& eventNode, const TXMLNode& excelBidCellsNode) {
  FEventNode = eventNode;
  FExcelBidCellsNode = excelBidCellsNode;
  FillBidderList();
  EditExcelFileChange();
}

bool TFormExcelBidImport::Execute(const TXMLNode& eventNode, const TXMLNode& excelBidCellsNode) {
  Load(eventNode, excelBidCellsNode);
  return ShowModal() == mrOk;
}

void TFormExcelBidImport::FillBidderList() {
  // Clearing and adding can move the current index, and the handler would then run while FEntries
  // is only partly filled. The handler is called once by hand at the end instead.
  const QSignalBlocker blocker(ComboBoxBidder);
  ComboBoxBidder->clear();
  FEntries.clear();
  FFlags.clear();
  // An event node that is empty is treated like a project without bidders and ends in the "(no
  // bidders)" line.
  const TXMLNodeList bidders = FEventNode.IsEmpty() ? TXMLNodeList() : SelectBiddingAttendees(FEventNode, false, false, true);
  for (const TXMLNode& attendee : bidders) {
    ComboBoxBidder->AddItem(Format("%s (%s %s)", {GetAttribute(attendee, "companyname"),
                                                  GetAttribute(attendee, "firstname"),
                                                  GetAttribute(attendee, "lastname")}));
    auto data = std::make_unique<TQuarnelTreeNodeData>();
    data->SetXmlNode(attendee);
    FEntries.push_back(std::move(data));
  }
  if (FEntries.empty()) {
    ComboBoxBidder->AddItem(TranslatedText(SNoBidders));
    // The null entry keeps FEntries as long as the combo box. FFlags stays empty here, and
    // FinishReason tells "no bidders" from "none chosen" by that.
    FEntries.push_back(nullptr);
  } else {
    for (const auto& entry : FEntries) FFlags.push_back(UserHasPermission(entry->XmlNode(), 1205) ? "1" : "0");
  }
  // Nothing is preselected, so the bidder has to be picked on purpose.
  ComboBoxBidder->setCurrentIndex(-1);
  ComboBoxBidderChange();
}

// An index outside FFlags, such as -1 or the "(no bidders)" line, gets the normal colour. With
// flags "1", "0", index 1 is grey while 0 and 2 are not.
QColor TFormExcelBidImport::EntryTextColor(int index) const {
  const bool grey = index >= 0 && index < static_cast<int>(FFlags.size()) && FFlags[static_cast<size_t>(index)] == "0";
  return grey ? palette().color(QPalette::Disabled, QPalette::Text) : palette().color(QPalette::Active, QPalette::Text);
}

TXMLNode TFormExcelBidImport::ChosenBidder() const {
  const int index = ComboBoxBidder->currentIndex();
  if (index < 0 || index >= static_cast<int>(FEntries.size()) || !FEntries[static_cast<size_t>(index)]) return {};
  return FEntries[static_cast<size_t>(index)]->XmlNode();
}

void TFormExcelBidImport::ComboBoxBidderChange() {
  const int index = ComboBoxBidder->currentIndex();
  // The "(no bidders)" line is no choice.
  if (index >= 0 && index < static_cast<int>(FEntries.size()) && !FEntries[static_cast<size_t>(index)]) {
    // Blocked so that resetting the index does not call this method again; the lines below read
    // the index anew and see -1.
    const QSignalBlocker blocker(ComboBoxBidder);
    ComboBoxBidder->setCurrentIndex(-1);
  }
  QPalette colours = ComboBoxBidder->palette();
  // Both roles are set because styles differ in which one they use for the text of a closed,
  // non-editable combo box.
  colours.setColor(QPalette::ButtonText, EntryTextColor(ComboBoxBidder->currentIndex()));
  colours.setColor(QPalette::Text, EntryTextColor(ComboBoxBidder->currentIndex()));
  ComboBoxBidder->setPalette(colours);
  ActionList->UpdateActions();
}

void TFormExcelBidImport::EditExcelFileChange() {
  const std::string name = FileName();
  std::error_code ignored;
  // The error_code overload turns a path that cannot be examined into false instead of an
  // exception while the user is typing. A directory called bids.xlsx fails here too, as it is no
  // regular file.
  FFileFlag = !name.empty() && std::filesystem::is_regular_file(name, ignored) && IsExcelFileName(name);
  ActionList->UpdateActions();
}

void TFormExcelBidImport::ButtonExcelFileClick() {
  TFileDialogRequest request;
  request.Title = TranslatedText(SExcelBidImportDialogTitle);
  request.Filter = SExcelBidImportFilter;
  request.FileName = FileName();
  request.FileMustExist = true;
  // Cancelling leaves the edit as it was; a picked name goes through the edit, whose textChanged
  // signal brings FFileFlag up to date.
  if (QuarnelPrompt().PromptForFileName(request)) SetFileName(request.FileName);
}

std::string TFormExcelBidImport::FileName() const { return EditExcelFile->text().toStdString(); }

void TFormExcelBidImport::SetFileName(const std::string& fileName) {
  EditExcelFile->setText(QString::fromStdString(fileName));
}

void TFormExcelBidImport::ActionFinishExecute() {
  if (ChosenBidder().IsEmpty() || !FFileFlag) return;
  // A file with a workbook's name that no reader opens is refused here, while the choice can
  // still be made again.
  try {
    TStringList sheets;
    // The sheet names are not used. The call is made for its exception, which shows that the file
    // cannot be read as a workbook.
    GetWorksheetNames(FileName(), sheets);
  } catch (const std::exception& e) {
    MessageDlg(Format(TranslatedText(SErrorNotAWorkbook), {FileName(), std::string(e.what())}), TMsgDlgType::mtError,
               TMsgDlgButtons{TMsgDlgBtn::mbOK});
    // Back in the file's edit, ready for another file.
    activateWindow();
    EditExcelFile->setFocus();
    EditExcelFile->selectAll();
    // No modal result has been set, so the dialog stays open with the bidder still chosen.
    return;
  }
  // The workbook goes up as the user's own choice, typed or picked.
  AllowUploadFile(std::filesystem::absolute(FileName()).string());
  SetModalResult(mrOk);
}

void TFormExcelBidImport::ActionFinishUpdate() {
  const std::string reason = FinishReason();
  ActionFinish->SetEnabled(reason.empty());
  LabelFinishReason->setText(QString::fromStdString(reason));
  LabelFinishReason->setVisible(!reason.empty());
}

// Reports one obstacle at a time, the bidder before the file. Once the name is neither empty nor
// of the wrong kind, the missing file is the cause left: an existing bids.txt gives the name
// reason, an absent bids.xlsx the file reason.
std::string TFormExcelBidImport::FinishReason() const {
  if (ChosenBidder().IsEmpty())
    return TranslatedText(FFlags.empty() ? SReasonNoBidders : SReasonChooseBidder);
  if (FFileFlag) return {};
  const std::string name = FileName();
  if (name.empty()) return TranslatedText(SReasonChooseFile);
  if (!IsExcelFileName(name)) return Format(TranslatedText(SReasonNotExcelName), {name});
  return Format(TranslatedText(SReasonNoFile), {name});
}

void TFormExcelBidImport::ActionHelpExecute() { ShowFormHelp(ExcelBidImportHelpContext); }

void TFormExcelBidImport::BuildSubmitBids(std::string& xml) const {
  BuildSubmitBidsFromWorkbook(FileName(), FEventNode, FExcelBidCellsNode, GetAttribute(ChosenBidder(), "userid"), xml);
}

void TFormExcelBidImport::BuildUploadRequest(std::string& xml) const {
  // Ids go into attributes through the DOM, whatever they hold.
  const TXMLNode request = LoadXML("<qn:submitbids xmlns:qn=\"" + std::string(QnNamespace) + "\" />");
  request.SetAttribute("internaleventid", GetAttribute(FEventNode, "internaleventid"));
  request.SetAttribute("userid", GetAttribute(ChosenBidder(), "userid"));
  request.SetAttribute("updatedfile", "true");
  request.SetAttribute("sendmode", "send");
  // Made absolute in the same way as the path passed to AllowUploadFile. A relative name is
  // resolved against the current directory at each call, so that directory must not change in
  // between.
  request.SetAttribute("filename", std::filesystem::absolute(FileName()).string());
  xml = request.Xml();
}
