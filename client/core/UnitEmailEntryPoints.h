#pragma once
// The e-mail composer as every module opens it: send mode for a prepared message, the general
// Execute with its mode and data fields, and the e-mail document editor. The composer lives in
// the documents module, above the modules that call it, so it puts these in place at start;
// until then they raise SErrorNoEmailComposer.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/xml/XmlDom.h"

inline constexpr const char* SErrorNoEmailComposer =
    "_CErrorNoEmailComposer|The e-mail composer is not part of this installation.";

// Named nodes handed to the field set as node parameters (AddDataField).
using TEmailDataFields = std::vector<std::pair<std::string, TXMLNode>>;

struct TSendEmailRequest {
  int Mode = 0;
  TXMLNode Context;
  int TemplateTypeID = 0;
  TXMLNode EmailXML;
  int TemplateID = -1;
  std::string FieldXML;
  std::string Description;
  TEmailDataFields DataFields;
};

struct TEmailEntryPoints {
  // The composer in send mode for a prepared qn:email; true when sent.
  std::function<bool(const TXMLNode& contextNode, const TXMLNode& emailNode, int templateType)> ShowSendEmailForm;
  // TFormSendEmail.Execute; true when closed with OK.
  std::function<bool(const TSendEmailRequest& request)> Execute;
  // TFormSendEmail.EditEmailDocument; emailDocument is in/out (a new one when empty).
  std::function<bool(const TXMLNode& context, TXMLNode& emailDocument, int templateTypeID, const std::string& fieldXML,
                     const TEmailDataFields& dataFields)>
      EditEmailDocument;
};

void SetEmailEntryPoints(TEmailEntryPoints points);
bool HasEmailEntryPoints();
bool ShowSendEmailForm(const TXMLNode& contextNode, const TXMLNode& emailNode, int templateType);
bool ExecuteSendEmailForm(const TSendEmailRequest& request);
bool EditEmailDocument(const TXMLNode& context, TXMLNode& emailDocument, int templateTypeID,
                       const std::string& fieldXML, const TEmailDataFields& dataFields = {});
