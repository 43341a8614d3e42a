/*
 * Filters a project's attachment nodes for two dialogs and records the user's choices as
 * attributes on those nodes. A publish change goes in two steps: SetPendingPublish writes a
 * display text into modifiedstatus, and ApplyPendingPublish later turns that text into
 * ispublished. PublishEnabling reads ispublished, so a pending change does not affect it until
 * applied. The vectors refer to nodes of the document itself, so setting an attribute through a
 * row changes the project's XML.
 */
#include "client/projects/UnitProjectAttachments.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr int AttachmentActivityType = 3;

std::vector<TXMLNode> Select(const TXMLNode& node, const std::string& xpath) {
  std::vector<TXMLNode> nodes;
  if (!node) return nodes;
  // The queries use the qn prefix, which has to be known to the document before SelectNodes runs.
  EnsureQnSelection(node);
  const TXMLNodeList list = node.SelectNodes(xpath);
  for (int i = 0; i < list.Length(); ++i) nodes.push_back(list.Item(i));
  return nodes;
}

}  // namespace

// The XPath settles the private attachments and the loop the unpublished ones. A missing
// ispublished counts as unpublished here, because anything but "1" needs showUnpublished.
std::vector<TXMLNode> DownloadAttachments(const TXMLNode& attachments, bool includePrivate, bool showUnpublished) {
  std::vector<TXMLNode> rows;
  for (const TXMLNode& attachment :
       Select(attachments, includePrivate ? "qn:attachment" : "qn:attachment[@isprivate = \"0\"]"))
    if (attachment.GetAttribute("ispublished") == "1" || showUnpublished) {
      attachment.RemoveAttribute("selected");
      rows.push_back(attachment);
    }
  return rows;
}

void MarkForDownload(const TXMLNode& attachments, const std::vector<std::string>& attachmentIds) {
  EnsureQnSelection(attachments);
  // Ids without a matching attachment are passed over.
  for (const std::string& id : attachmentIds)
    if (const TXMLNode attachment =
            attachments.SelectSingleNode("qn:attachment[@attachmentid = " + XPathStringLiteral(id) + "]"))
      attachment.SetAttribute("selected", "true");
}

std::vector<TXMLNode> PublishableAttachments(const TXMLNode& attachments) {
  return Select(attachments, "qn:attachment[@isprivate = \"0\"]");
}

TPublishEnabling PublishEnabling(const std::vector<TXMLNode>& selected) {
  TPublishEnabling enabling;
  if (selected.empty()) return enabling;
  // Both start allowed and each attachment can take one away: a selection holding "1" and "0" ends
  // with neither, one holding just "0" with Publish.
  enabling.Publish = enabling.Unpublish = true;
  for (const TXMLNode& attachment : selected) {
    const std::string published = attachment.GetAttribute("ispublished");
    if (published == "1") enabling.Publish = false;
    if (published == "0") enabling.Unpublish = false;
  }
  return enabling;
}

// This text is both stored and compared, so the translation must be the same when a change is set
// and when it is applied.
std::string PendingText(bool publish) {
  return Translate(PublishAttachmentsNamespace, publish ? SWillBePublished : SWillBeUnpublished);
}

void SetPendingPublish(const std::vector<TXMLNode>& selected, bool publish, const TXMLNode& workflow) {
  const std::string status = PendingText(publish);
  if (!publish && workflow) {
    EnsureQnSelection(workflow);
    // All are checked before the first is written, so a refusal on the third attachment leaves the
    // first two unchanged.
    for (const TXMLNode& attachment : selected) {
      const int id = StrToIntDef(attachment.GetAttribute("attachmentid"), -1);
      const TXMLNode activity = workflow.SelectSingleNode(
          "qn:workflowactivity[(@workflowactivitytypeid = " + IntToStr(AttachmentActivityType) +
          ") and (@workflowactivityobjectid = " + IntToStr(id) + ")]/@name");
      if (activity)
        throw EAttachmentsError(Format(Translate(PublishAttachmentsNamespace, SErrorActivityContainsAttachment),
                                       {attachment.GetAttribute("name"), activity.NodeValue()}));
    }
  }
  for (const TXMLNode& attachment : selected) attachment.SetAttribute("modifiedstatus", status);
}

void ApplyPendingPublish(const std::vector<TXMLNode>& rows) {
  const std::string publish = PendingText(true), unpublish = PendingText(false);
  for (const TXMLNode& attachment : rows) {
    const std::string status = attachment.GetAttribute("modifiedstatus");
    // Rows with an empty or other status keep their ispublished.
    if (status == publish)
      attachment.SetAttribute("ispublished", "1");
    else if (status == unpublish)
      attachment.SetAttribute("ispublished", "0");
  }
}

bool HasPendingPublish(const std::vector<TXMLNode>& rows) {
  for (const TXMLNode& attachment : rows)
    if (!attachment.GetAttribute("modifiedstatus").empty()) return true;
  return false;
}
