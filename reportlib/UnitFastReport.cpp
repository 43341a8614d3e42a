/*
 * Turns a FastReport template and the data sets of one report database into an HTML document.
 * AttachDatabase indexes the module's data sources, LoadFromFile parses the XML into bands with
 * their texts, and PrepareHtml walks those bands and draws one table per band and row. Attach
 * before preparing: without a matching data set a data band is left out and field placeholders
 * stay as written. The data sets' current row is shared state: PrepareHtml moves it and Fill reads
 * it, so a row must be positioned before its band is drawn. The index holds plain pointers into
 * the module, which must outlive their use.
 */
#include "reportlib/UnitFastReport.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "GLOBAL/FastXMLReader.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Keep in step with PrepareHtml, which asks for each kind by name. A kind added only here would be
// loaded but neither drawn nor listed in NotDrawn.
bool IsDrawnBand(const std::string& kind) {
  return kind == "TfrxReportTitle" || kind == "TfrxPageHeader" || kind == "TfrxMasterData" ||
         kind == "TfrxDetailData" || kind == "TfrxPageFooter";
}

bool IsBand(const std::string& kind) {
  return IsDrawnBand(kind) || kind == "TfrxHeader" || kind == "TfrxFooter" || kind == "TfrxGroupHeader" ||
         kind == "TfrxGroupFooter" || kind == "TfrxReportSummary" || kind == "TfrxColumnHeader" ||
         kind == "TfrxColumnFooter" || kind == "TfrxChild" || kind == "TfrxSubdetailData";
}

// Missing attributes arrive as empty text and count as 0. strtod reads the leading number and
// ignores what follows, so "12px" gives 12 and text without a number gives 0.
double Number(const std::string& text) { return text.empty() ? 0 : std::strtod(text.c_str(), nullptr); }

std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\n': out += "<br>"; break;
      // Dropped so that a CR LF pair gives one line break, not two.
      case '\r': break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

void TFastReportDataModule::AttachDatabase(TSQLiteDataModule& module) {
  FModule = &module;
  FDataSets.clear();
  for (int i = 0; i < module.ComponentCount(); ++i)
    if (auto* source = dynamic_cast<TSQLiteDataSource*>(&module.Components(i)))
      FDataSets.push_back({source->DataSet().Name(), source});
}

// Names match without regard to case, and the first of several equal names wins. The pointer goes
// into FDataSets and is valid only until the next AttachDatabase.
const TFastReportDataSet* TFastReportDataModule::Find(const std::string& userName) const {
  for (const TFastReportDataSet& dataSet : FDataSets)
    if (SameText(dataSet.UserName, userName)) return &dataSet;
  return nullptr;
}

bool TFastReportDataModule::LoadFromFile(const std::string& fileName) {
  // Cleared before the file is opened, so a failed load can't leave the previous template's bands
  // behind. The file name is set only at the very end and stays empty if parsing raises.
  FBands.clear();
  FNotDrawn.clear();
  FFileName.clear();
  std::ifstream file(fileName, std::ios::binary);
  if (!file) return false;
  std::ostringstream content;
  content << file.rdbuf();
  TFastXMLReader reader;
  reader.LoadFromString(content.str());
  bool sawReport = false;
  int bandDepth = -1;
  while (reader.Read()) {
    const TFastXMLNodeType type = reader.NodeType();
    if (type == fxEndElement) {
      // Depth of the band being filled, or -1 for none. An end tag at a smaller depth closes it,
      // and later objects are no longer added to it.
      if (bandDepth >= 0 && reader.Depth() < bandDepth) bandDepth = -1;
      continue;
    }
    if (type != fxStartElement && type != fxEmptyElement) continue;
    const std::string name = reader.GetNodeName();
    if (!sawReport) {
      if (name != "TfrxReport") throw EReportDataSetError("\"" + fileName + "\" is not a FastReport template.");
      sawReport = true;
      if (!Trim(reader.GetAttribute("ScriptText.Text")).empty()) FNotDrawn.push_back("script");
      continue;
    }
    if (IsBand(name)) {
      if (!IsDrawnBand(name)) {
        FNotDrawn.push_back(name + " " + reader.GetAttribute("Name"));
        // Skips the whole subtree, so the texts of a band that isn't drawn can't land in the band
        // read before it.
        if (type == fxStartElement) reader.SkipElement();
        continue;
      }
      TFastReportBand band;
      band.Kind = name;
      band.DataSet = reader.GetAttribute("DataSetName");
      band.Height = Number(reader.GetAttribute("Height"));
      FBands.push_back(std::move(band));
      bandDepth = type == fxStartElement ? reader.Depth() : -1;
      continue;
    }
    if (bandDepth >= 0 && !FBands.empty()) {
      if (name == "TfrxMemoView") {
        TFastReportText text;
        text.Left = Number(reader.GetAttribute("Left"));
        text.Top = Number(reader.GetAttribute("Top"));
        text.Width = Number(reader.GetAttribute("Width"));
        text.Height = Number(reader.GetAttribute("Height"));
        if (const std::string font = reader.GetAttribute("Font.Name"); !font.empty()) text.FontName = font;
        // The sign and any fraction are dropped: "-13" gives 13 and "9.5" gives 9. Without the
        // attribute the struct's default size stays.
        if (const std::string size = reader.GetAttribute("Font.Size"); !size.empty())
          text.FontSize = std::abs(static_cast<int>(Number(size)));
        text.FontStyle = static_cast<int>(Number(reader.GetAttribute("Font.Style")));
        text.Text = reader.GetAttribute("Text");
        FBands.back().Texts.push_back(std::move(text));
      } else {
        FNotDrawn.push_back(name + " " + reader.GetAttribute("Name"));
      }
      // Objects nested in this one are passed over, not read as further objects of the band.
      if (type == fxStartElement) reader.SkipElement();
    }
  }
  if (!sawReport) throw EReportDataSetError("\"" + fileName + "\" is not a FastReport template.");
  FFileName = fileName;
  return true;
}

// Replaces placeholders of the form [DataSet."Field"] with the field's value in the current row.
// For [Orders."Sum"] the inner text has 12 characters and dot is 6, so the field name starts at 8
// and is 12 - 6 - 3 = 3 long: Sum. An unknown data set or field, or a closed set, leaves the
// placeholder with its brackets. Inserted values are not scanned again.
std::string TFastReportDataModule::Fill(const std::string& text) const {
  std::string out;
  size_t p = 0;
  while (p < text.size()) {
    const size_t open = text.find('[', p);
    if (open == std::string::npos) break;
    const size_t close = text.find(']', open);
    if (close == std::string::npos) break;
    out += text.substr(p, open - p);
    const std::string inner = text.substr(open + 1, close - open - 1);
    const size_t dot = inner.find(".\"");
    std::string value = "[" + inner + "]";
    // The length test keeps the opening quote from also passing as the closing one. For A." the
    // size is 3 and dot is 1, and the field length 3 - 1 - 3 would wrap around.
    if (dot != std::string::npos && inner.size() > dot + 2 && inner.back() == '"') {
      const TFastReportDataSet* dataSet = Find(inner.substr(0, dot));
      const std::string field = inner.substr(dot + 2, inner.size() - dot - 3);
      if (dataSet != nullptr && dataSet->Source->DataSet().Active() &&
          dataSet->Source->DataSet().FieldIndex(field) >= 0)
        value = dataSet->Source->DataSet().FieldByName(field).AsString();
    }
    out += value;
    p = close + 1;
  }
  return out + text.substr(p);
}

void TFastReportDataModule::DrawBand(const TFastReportBand& band, std::string& html) const {
  std::vector<const TFastReportText*> texts;
  for (const TFastReportText& text : band.Texts) texts.push_back(&text);
  // Cells are written from left to right, so texts are ordered by Left; equal positions keep their
  // template order.
  std::stable_sort(texts.begin(), texts.end(), [](auto* a, auto* b) { return a->Left < b->Left; });
  html += "<table cellspacing=\"0\" cellpadding=\"0\" height=\"" + std::to_string(static_cast<int>(band.Height)) +
          "\"><tr>";
  double cursor = 0;
  for (const TFastReportText* text : texts) {
    // A spacer cell fills the gap up to the next text. Texts at 10 (width 50) and 80 (width 40)
    // give a spacer of 10, a cell of 50, a spacer of 20 and a cell of 40. A text that begins
    // before cursor gets no spacer.
    if (text->Left > cursor)
      html += "<td width=\"" + std::to_string(static_cast<int>(text->Left - cursor)) + "\"></td>";
    std::string style = "font-family:'" + Escape(text->FontName) + "';font-size:" + std::to_string(text->FontSize) + "pt;";
    if (text->FontStyle & 1) style += "font-weight:bold;";
    if (text->FontStyle & 2) style += "font-style:italic;";
    if (text->FontStyle & 4) style += "text-decoration:underline;";
    // Fill must run before Escape: field values are then escaped too, and the quotes that mark a
    // placeholder are still plain when Fill looks for them.
    html += "<td valign=\"top\" width=\"" + std::to_string(static_cast<int>(text->Width)) + "\" style=\"" + style +
            "padding-top:" + std::to_string(static_cast<int>(text->Top)) + "px\">" + Escape(Fill(text->Text)) + "</td>";
    // The maximum keeps cursor from moving back when a narrow text lies within a wider one.
    cursor = std::max(cursor, text->Left + text->Width);
  }
  html += "</tr></table>\n";
}

std::string TFastReportDataModule::PrepareHtml() {
  std::string html = "<html><body>\n";
  auto drawAll = [&](const char* kind) {
    for (const TFastReportBand& band : FBands)
      if (band.Kind == kind) DrawBand(band, html);
  };
  // Drawn before this method opens any data set, so field placeholders here are filled only from
  // sets that are already active.
  drawAll("TfrxReportTitle");
  drawAll("TfrxPageHeader");
  for (size_t i = 0; i < FBands.size(); ++i) {
    if (FBands[i].Kind != "TfrxMasterData") continue;
    const TFastReportDataSet* master = Find(FBands[i].DataSet);
    // Without its data set a master band is skipped together with its detail bands.
    if (master == nullptr) continue;
    TSQLiteDataSet& masterSet = master->Source->DataSet();
    masterSet.Open();
    // Its detail bands follow it up to the next master band.
    std::vector<const TFastReportBand*> details;
    for (size_t k = i + 1; k < FBands.size() && FBands[k].Kind != "TfrxMasterData"; ++k)
      if (FBands[k].Kind == "TfrxDetailData") details.push_back(&FBands[k]);
    for (masterSet.First(); !masterSet.Eof(); masterSet.Next()) {
      DrawBand(FBands[i], html);
      for (const TFastReportBand* detail : details) {
        const TFastReportDataSet* detailSet = Find(detail->DataSet);
        if (detailSet == nullptr) continue;
        TSQLiteDataSet& rows = detailSet->Source->DataSet();
        rows.Open();
        // The detail set is rewound for each master row and read to its end; this loop applies no
        // filter of its own.
        for (rows.First(); !rows.Eof(); rows.Next()) DrawBand(*detail, html);
      }
    }
  }
  drawAll("TfrxPageFooter");
  return html + "</body></html>\n";
}
