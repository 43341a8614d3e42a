/*
 * Creates the program's seven long-lived windows and publishes each one through a global pointer,
 * while the TLongLivedForms object keeps the owning pointers. A module registers a factory through
 * a setter; the constructor later calls it, or builds a plain named form where none is set.
 * Setters therefore have to run before the TLongLivedForms object is constructed, since a later
 * change leaves existing windows as they are. The globals are plain views into the owner's list
 * and are valid just for its lifetime.
 */
#include "client/shell/ui/UnitLongLivedForms.h"

TQuarnelForm* FormPublishAttachments = nullptr;
TQuarnelForm* FormLibraryDocumentTemplates = nullptr;
TQuarnelForm* FormFindReplace = nullptr;
TQuarnelForm* FormExternalLink = nullptr;
TFormSchemaDocAdd* FormSchemaDocAdd = nullptr;
TFormSchemaDocProperties* FormSchemaDocProperties = nullptr;
TQuarnelForm* FormDutchProxyBidProperties = nullptr;

namespace {

// Takes ownership into the list but returns the pointer with its concrete type, which the schema
// globals need. The pointer is read before the move, because form is empty afterwards. The form
// must not be null, as it is hidden at once.
template <class T>
T* Adopt(std::vector<std::unique_ptr<TQuarnelForm>>& forms, std::unique_ptr<T> form) {
  T* raw = form.get();
  raw->hide();
  forms.push_back(std::move(form));
  return raw;
}

template <class T>
T* Make(std::vector<std::unique_ptr<TQuarnelForm>>& forms) {
  return Adopt(forms, CreateForm<T>());
}

// A function-local static is built on first use, so a setter called during another file's static
// initialisation still finds a constructed factory.
TLongLivedFormFactory& FindReplaceFactory() {
  static TLongLivedFormFactory factory;
  return factory;
}

TLongLivedFormFactory& PublishAttachmentsFactory() {
  static TLongLivedFormFactory factory;
  return factory;
}

TLongLivedFormFactory& ExternalLinkFactory() {
  static TLongLivedFormFactory factory;
  return factory;
}

TLongLivedFormFactory& DutchProxyBidFactory() {
  static TLongLivedFormFactory factory;
  return factory;
}

TLongLivedFormFactory& LibraryDocumentTemplatesFactory() {
  static TLongLivedFormFactory factory;
  return factory;
}

// The module's window from its factory, else a plain form of the name.
TQuarnelForm* MakeFrom(std::vector<std::unique_ptr<TQuarnelForm>>& forms, const TLongLivedFormFactory& factory,
                       const char* name) {
  // The factory's window keeps the name it gave itself; the name argument is applied to the plain
  // form alone.
  if (factory) return Adopt(forms, factory());
  TQuarnelForm* form = Make<TQuarnelForm>(forms);
  form->SetName(name);
  return form;
}

}  // namespace

void SetFindReplaceFormFactory(TLongLivedFormFactory factory) { FindReplaceFactory() = std::move(factory); }
void SetExternalLinkFormFactory(TLongLivedFormFactory factory) { ExternalLinkFactory() = std::move(factory); }
void SetLibraryDocumentTemplatesFormFactory(TLongLivedFormFactory factory) {
  LibraryDocumentTemplatesFactory() = std::move(factory);
}

void SetPublishAttachmentsFormFactory(TLongLivedFormFactory factory) { PublishAttachmentsFactory() = std::move(factory); }
void SetDutchProxyBidFormFactory(TLongLivedFormFactory factory) { DutchProxyBidFactory() = std::move(factory); }

TLongLivedForms::TLongLivedForms() {
  FormPublishAttachments = MakeFrom(FForms, PublishAttachmentsFactory(), "FormPublishAttachments");
  FormLibraryDocumentTemplates =
      MakeFrom(FForms, LibraryDocumentTemplatesFactory(), "FormLibraryDocumentTemplates");
  FormFindReplace = MakeFrom(FForms, FindReplaceFactory(), "FormFindReplace");
  FormExternalLink = MakeFrom(FForms, ExternalLinkFactory(), "FormExternalLink");
  FormSchemaDocAdd = Make<TFormSchemaDocAdd>(FForms);
  FormSchemaDocProperties = Make<TFormSchemaDocProperties>(FForms);
  FormDutchProxyBidProperties = MakeFrom(FForms, DutchProxyBidFactory(), "FormDutchProxyBidProperties");
}

std::vector<TQuarnelForm*> TLongLivedForms::Forms() const {
  std::vector<TQuarnelForm*> forms;
  for (const auto& form : FForms) forms.push_back(form.get());
  return forms;
}

TLongLivedForms::~TLongLivedForms() {
  // The globals are cleared before the first window dies, so code run by a window's destructor
  // sees nullptr instead of a freed neighbour. Popping from the back then fixes the reverse order,
  // which clearing the vector would not guarantee.
  FormPublishAttachments = nullptr;
  FormLibraryDocumentTemplates = nullptr;
  FormFindReplace = nullptr;
  FormExternalLink = nullptr;
  FormSchemaDocAdd = nullptr;
  FormSchemaDocProperties = nullptr;
  FormDutchProxyBidProperties = nullptr;
  while (!FForms.empty()) FForms.pop_back();
}
