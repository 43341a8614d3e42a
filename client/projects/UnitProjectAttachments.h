#pragma once
// What the download and publish dialogs do with a project's qn:attachments: which attachments
// each lists, the selection for a zip file and the pending publish changes.

#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* MultipleAttachmentsNamespace = "TFormMultipleAttachments";
inline constexpr const char* PublishAttachmentsNamespace = "TFormPublishAttachments";
inline constexpr const char* SWillBePublished = "_KWillBePublished|Will be published";
inline constexpr const char* SWillBeUnpublished = "_KWillBeUnpublished|Will be unpublished";
inline constexpr const char* SPublished = "_CPublished|Published";
inline constexpr const char* SUnpublished = "_CUnpublished|Unpublished";
inline constexpr const char* SErrorActivityContainsAttachment =
    "_CErrorActivityContainsAttachment|You cannot unpublish \"%s\" because it is being used by the activity, \"%s\".";
inline constexpr const char* SZipFilter = "_CZipFilter|Zip files (*.zip)|*.zip";

class EAttachmentsError : public EQuarnelError {
public:
  using EQuarnelError::EQuarnelError;
};

// The download dialog's rows: public attachments (all with includePrivate), the unpublished
// ones only with showUnpublished; each loses an earlier selected mark.
std::vector<TXMLNode> DownloadAttachments(const TXMLNode& attachments, bool includePrivate, bool showUnpublished);
// selected="true" on the attachments of those ids.
void MarkForDownload(const TXMLNode& attachments, const std::vector<std::string>& attachmentIds);
// The publish dialog's rows: the public attachments.
std::vector<TXMLNode> PublishableAttachments(const TXMLNode& attachments);

struct TPublishEnabling {
  bool Publish = false;
  bool Unpublish = false;
};
// Publish while nothing selected is published, Unpublish while nothing selected is unpublished.
TPublishEnabling PublishEnabling(const std::vector<TXMLNode>& selected);
// The pending change on every selected attachment; unpublishing one a workflow activity of type
// 3 uses raises (translated, in the publish dialog's namespace) and changes nothing.
void SetPendingPublish(const std::vector<TXMLNode>& selected, bool publish, const TXMLNode& workflow);
// ispublished from each row's pending change (compared with the translated texts).
void ApplyPendingPublish(const std::vector<TXMLNode>& rows);
bool HasPendingPublish(const std::vector<TXMLNode>& rows);
std::string PendingText(bool publish);
