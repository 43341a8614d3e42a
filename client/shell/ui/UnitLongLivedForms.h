#pragma once
// The windows that live hidden for the whole run beside the main window, so that the modules
// reach one instance each: attachment publishing, library document templates, find and replace,
// external links, schema documents (add and properties) and the Dutch proxy bid. Until a module
// brings its own window, a plain form of the class name stands in; the find-and-replace window is
// the documents module's (SetFindReplaceFormFactory), a plain form named FormFindReplace without it,
// and so are the external link window (SetExternalLinkFormFactory), the library document
// templates window (SetLibraryDocumentTemplatesFormFactory) and the publishing window
// (SetPublishAttachmentsFormFactory) and the Dutch proxy bid (SetDutchProxyBidFormFactory).

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/UnitQuarnelBrowserClasses.h"

class TFormSchemaDocAdd : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormSchemaDocAdd(QWidget* owner = nullptr) : TQuarnelForm(owner) { SetName("FormSchemaDocAdd"); }
};

class TFormSchemaDocProperties : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormSchemaDocProperties(QWidget* owner = nullptr) : TQuarnelForm(owner) { SetName("FormSchemaDocProperties"); }
};

// The instances, each nullptr until CreateLongLivedForms ran.
extern TQuarnelForm* FormPublishAttachments;
extern TQuarnelForm* FormLibraryDocumentTemplates;
extern TQuarnelForm* FormFindReplace;
extern TQuarnelForm* FormExternalLink;
extern TFormSchemaDocAdd* FormSchemaDocAdd;
extern TFormSchemaDocProperties* FormSchemaDocProperties;
extern TQuarnelForm* FormDutchProxyBidProperties;

// Makes the find-and-replace window; an empty function puts the stand-in back.
using TLongLivedFormFactory = std::function<std::unique_ptr<TQuarnelForm>()>;
void SetFindReplaceFormFactory(TLongLivedFormFactory factory);
// Makes the external link window; an empty function puts the stand-in (a plain form named
// FormExternalLink) back.
void SetExternalLinkFormFactory(TLongLivedFormFactory factory);
// Makes the library document templates window; an empty function puts the stand-in (a plain form
// named FormLibraryDocumentTemplates) back.
void SetLibraryDocumentTemplatesFormFactory(TLongLivedFormFactory factory);
void SetPublishAttachmentsFormFactory(TLongLivedFormFactory factory);
// Makes the Dutch proxy-bid window (the live-auction module's); a plain form named
// FormDutchProxyBidProperties without it.
void SetDutchProxyBidFormFactory(TLongLivedFormFactory factory);

// Creates the seven windows hidden, in the order above, and sets the globals. The result owns
// them (freed in reverse order); the globals go back to nullptr when it is released.
class TLongLivedForms {
public:
  TLongLivedForms();
  ~TLongLivedForms();
  TLongLivedForms(const TLongLivedForms&) = delete;
  TLongLivedForms& operator=(const TLongLivedForms&) = delete;

  // In creation order.
  std::vector<TQuarnelForm*> Forms() const;

private:
  std::vector<std::unique_ptr<TQuarnelForm>> FForms;
};
