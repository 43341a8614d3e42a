// The analysis window's commands on the model's set-up: the setup wizard's update and the custom
// fields' update, each sent and followed by a reload of the model.

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/optimization/UnitBidOptimizationAnalysis.h"
#include "client/optimization/UnitOptimizationModel.h"
#include "platform/rtl/Exceptions.h"

namespace {

// The stored model inside an update's answer, or the answer itself.
TXMLNode ModelOfAnswer(const TXMLNode& answer) {
  if (answer && answer.BaseName() == "event") return answer;
  for (TXMLNode child = answer ? answer.FirstChild() : TXMLNode(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT && child.BaseName() == "event") return child;
  return {};
}

}  // namespace

void TBidOptimizationAnalysis::SaveSetup(const std::string& updateXml) {
  const TXMLNode answer = FServices.Update(updateXml);
  const TXMLNode model = ModelOfAnswer(answer);
  // Whatever the answer holds, the model is read again from the service.
  if (model && !GetAttribute(model, "internaleventid").empty()) LoadProject(model);
  else LoadEvent(false, false);
}

std::string TBidOptimizationAnalysis::CustomFieldsXml() {
  TXMLNode fields = SelectNode(EventXml, op::CustomFields);
  if (!fields) fields = AppendElementNS(EventXml, op::CustomFields, {}, OptimizationNamespaceURI);
  return fields.Xml();
}

void TBidOptimizationAnalysis::SaveCustomFields(const std::string& customFieldsXml) {
  const TXMLNode update = LoadXML(EventXml.CloneNode(false).Xml());
  AppendNodeCopy(LoadXML(customFieldsXml), update, true);
  SaveSetup(update.Xml());
}
