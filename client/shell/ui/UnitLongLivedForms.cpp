#include "client/shell/ui/UnitLongLivedForms.h"

TFormPublishAttachments* FormPublishAttachments = nullptr;
TFormLibraryDocumentTemplates* FormLibraryDocumentTemplates = nullptr;
TQuarnelForm* FormFindReplace = nullptr;
TFormExternalLink* FormExternalLink = nullptr;
TFormSchemaDocAdd* FormSchemaDocAdd = nullptr;
TFormSchemaDocProperties* FormSchemaDocProperties = nullptr;
TFormDutchProxyBidProperties* FormDutchProxyBidProperties = nullptr;

namespace {

template <class T>
T* Make(std::vector<std::unique_ptr<TQuarnelForm>>& forms, std::vector<TQuarnelForm*>& order) {
  std::unique_ptr<T> form = CreateForm<T>();
  T* raw = form.get();
  raw->hide();
  order.push_back(raw);
  forms.push_back(std::move(form));
  return raw;
}

TLongLivedFormFactory& FindReplaceFactory() {
  static TLongLivedFormFactory factory;
  return factory;
}

}  // namespace

void SetFindReplaceFormFactory(TLongLivedFormFactory factory) { FindReplaceFactory() = std::move(factory); }

TLongLivedForms::TLongLivedForms() {
  FormPublishAttachments = Make<TFormPublishAttachments>(FForms, FOrder);
  FormLibraryDocumentTemplates = Make<TFormLibraryDocumentTemplates>(FForms, FOrder);
  {
    std::unique_ptr<TQuarnelForm> form;
    if (FindReplaceFactory()) {
      form = FindReplaceFactory()();
    } else {
      form = CreateForm<TQuarnelForm>();
      form->SetName("FormFindReplace");
    }
    form->hide();
    FormFindReplace = form.get();
    FOrder.push_back(form.get());
    FForms.push_back(std::move(form));
  }
  FormExternalLink = Make<TFormExternalLink>(FForms, FOrder);
  FormSchemaDocAdd = Make<TFormSchemaDocAdd>(FForms, FOrder);
  FormSchemaDocProperties = Make<TFormSchemaDocProperties>(FForms, FOrder);
  FormDutchProxyBidProperties = Make<TFormDutchProxyBidProperties>(FForms, FOrder);
}

TLongLivedForms::~TLongLivedForms() {
  FormPublishAttachments = nullptr;
  FormLibraryDocumentTemplates = nullptr;
  FormFindReplace = nullptr;
  FormExternalLink = nullptr;
  FormSchemaDocAdd = nullptr;
  FormSchemaDocProperties = nullptr;
  FormDutchProxyBidProperties = nullptr;
  FOrder.clear();
  while (!FForms.empty()) FForms.pop_back();
}
