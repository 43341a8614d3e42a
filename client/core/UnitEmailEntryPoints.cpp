/*
 * Forwards the composer calls to three functions kept together in one function-local static. Each
 * call tests only its own function, and an empty one raises the translated error, so a partly
 * filled set still serves the calls it has.
 */
#include "client/core/UnitEmailEntryPoints.h"

#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/Exceptions.h"

namespace {
TEmailEntryPoints& Points() {
  static TEmailEntryPoints points;
  return points;
}

[[noreturn]] void NoComposer() { throw EQuarnelError(Translate("UnitEmailEntryPoints", SErrorNoEmailComposer)); }
}  // namespace

// Replaces the whole set: a function left empty in points is removed, not kept.
void SetEmailEntryPoints(TEmailEntryPoints points) { Points() = std::move(points); }

// True only when all three are set, although single calls may work before that.
bool HasEmailEntryPoints() {
  const TEmailEntryPoints& points = Points();
  return points.ShowSendEmailForm && points.Execute && points.EditEmailDocument;
}

bool ShowSendEmailForm(const TXMLNode& contextNode, const TXMLNode& emailNode, int templateType) {
  if (!Points().ShowSendEmailForm) NoComposer();
  return Points().ShowSendEmailForm(contextNode, emailNode, templateType);
}

bool ExecuteSendEmailForm(const TSendEmailRequest& request) {
  if (!Points().Execute) NoComposer();
  return Points().Execute(request);
}

bool EditEmailDocument(const TXMLNode& context, TXMLNode& emailDocument, int templateTypeID,
                       const std::string& fieldXML, const TEmailDataFields& dataFields) {
  if (!Points().EditEmailDocument) NoComposer();
  return Points().EditEmailDocument(context, emailDocument, templateTypeID, fieldXML, dataFields);
}
