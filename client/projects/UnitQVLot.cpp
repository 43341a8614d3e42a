/*
 * Creates lots in the right place in the project XML and gives each lot its cached collection of
 * items. A new lot's position depends on its parent: a project needs the lot group path, and other
 * parents take the lot directly.
 */
#include "client/projects/UnitQVLot.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/projects/UnitQVProject.h"

const TQVDataObjectClass TQVLot::ClassInfo = TQVDataObjectClass::Of<TQVLot>("TQVLot").WithElementName("qn:lot");
const TQVDataObjectListClass TQVLotList::ClassInfo =
    TQVDataObjectListClass::Of<TQVLotList>("TQVLotList").WithItemClass(TQVLot::ClassInfo);
const TQVDataObjectClass TQVLots::ClassInfo = TQVDataObjectClass::Of<TQVLots>("TQVLots")
                                                  .WithElementName("qn:lots")
                                                  .WithList(TQVLotList::ClassInfo, "qn:lot");

std::unique_ptr<TQVLot> TQVLot::CreateNewChild(TQVDataObject& parent) {
  if (parent.InheritsFrom(TQVProject::ClassInfo)) {
    // The framework makes one missing step of a path; the lot group may lack both.
    if (const auto* parser = dynamic_cast<const TQVDataParserMSXML*>(&parent.Parser())) {
      // With neither element present, this makes qn:lotgroups and the next line adds one
      // qn:lotgroup; an existing group is reused.
      const TXMLNode groups = parser->FindOrCreateNode("qn:lotgroups");
      if (!groups.SelectSingleNode("qn:lotgroup")) AppendElement(groups, "qn:lotgroup");
    }
    return CreateNewChildAt(parent, "qn:lotgroups/qn:lotgroup");
  }
  return TQVDataObject::As<TQVLot>(ClassInfo.CreateNewChild(parent));
}

void TQVLot::ClearCache() {
  inherited::ClearCache();
  FItems.reset();
}

TQVItems& TQVLot::GetItems() {
  if (!FItems) {
    FItems = TQVItems::CreateChild(*this);
    // The id is copied only when the object is built, so set the lot's id before the first call.
    FItems->GetInternalLotID().SetAsString(GetInternalLotID().GetAsString());
  }
  return *FItems;
}
