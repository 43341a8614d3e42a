/*
 * Compiles XSLT sheets with libxslt and runs them over nodes of this layer's documents, giving the
 * result as UTF-8 text. Compiling turns the caller's sheet into text, parses that into a private
 * document and keeps the text beside the compiled sheet; processors share this data and add
 * parameters, extension objects and a start mode. A transformation picks the tree to run on (the
 * caller's own or a copy), fills a fresh libxslt context, runs it and serialises the result.
 * Messages reach a sink of the calling thread, and exceptions of extension objects are held back
 * until libxslt has returned.
 */
#include "platform/xml/XmlXslt.h"

#include <libexslt/exslt.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xpathInternals.h>
#include <libxslt/extensions.h>
#include <libxslt/extra.h>
#include <libxslt/imports.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/xml/XmlDomInternal.h"

namespace xmlxslt_detail {

// Shared by a template and the processors made from it, so the compiled sheet lives until the last
// of them is gone. After compiling, StartVariants and Stylesheet are what still changes here, and
// StartLock guards the former.
struct TTemplateData {
  xsltStylesheetPtr Style = nullptr;
  TXMLNode Stylesheet;
  bool StripsSpace = false;  // xsl:strip-space present: never hand libxslt the caller's tree
  bool ServiceData = false;  // the stricter policy: no local files either
  // The sheet as compiled and its base address, for the start-node variants.
  std::string SourceText;
  // Handed to the parser again when SourceText is read for a variant, so that relative references
  // resolve as in the first compilation.
  std::string BaseURL;
  // The sheet with a root template that applies templates to a start node, by start mode
  // ("{uri}name"); made on first need. Null for a sheet that cannot take one.
  std::mutex StartLock;
  // A null entry is kept too, so a sheet that cannot take a start template is not parsed again on
  // each transformation.
  std::map<std::string, xsltStylesheetPtr> StartVariants;
  ~TTemplateData() {
    if (Style != nullptr) xsltFreeStylesheet(Style);
    for (auto& [mode, style] : StartVariants)
      if (style != nullptr) xsltFreeStylesheet(style);
  }
};

}  // namespace xmlxslt_detail

namespace {

using xmlxslt_detail::TTemplateData;

// X and Z just cast between the two character types; nothing is copied, so the result lives no
// longer than its argument.
const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
const char* Z(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

constexpr const char* KMSXSLNamespace = "urn:schemas-microsoft-com:xslt";

// ---- error capture ---------------------------------------------------------------------------

struct TMessages {
  std::string Text;
  // Called from inside C callbacks of libxml2 and libxslt, whose frames no exception may cross;
  // when memory runs out the message is dropped.
  void Add(const char* msg) {
    if (msg == nullptr) return;
    try {
      Text += msg;
    } catch (...) {
    }
  }
  // Gives all the text collected, with line ends and blanks cut at the end alone: "a\nb\n" comes
  // back as "a\nb".
  std::string First() const {
    std::string s = Text;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
  }
};

// The sink of the innermost TCaptureMessages on this thread; while it is null, messages that come
// without a sink of their own are dropped.
thread_local TMessages* GMessages = nullptr;

// The context is the sink where the handler was registered with one. libxslt's handler is
// registered once for the process with a null context, so its messages find their sink through the
// thread's GMessages. A message is cut at 2047 characters.
void GenericError(void* ctx, const char* msg, ...) {
  TMessages* sink = ctx != nullptr ? static_cast<TMessages*>(ctx) : GMessages;
  if (sink == nullptr) return;
  char buf[2048];
  va_list args;
  va_start(args, msg);
  vsnprintf(buf, sizeof(buf), msg, args);
  va_end(args);
  sink->Add(buf);
}

// libxml2 delivers these messages already formatted, so the text goes to the sink as it is.
void StructuredError(void* ctx, xmlErrorPtr error) {
  TMessages* sink = ctx != nullptr ? static_cast<TMessages*>(ctx) : GMessages;
  if (sink == nullptr || error == nullptr || error->message == nullptr) return;
  sink->Add(error->message);
}

// Routes libxml2's and libxslt's messages of this thread into a sink for the scope.
class TCaptureMessages {
public:
  // Scopes may nest, as each remembers the sink before it. They have to end in reverse order on
  // the thread that opened them, and the sink must outlive the scope, since the handlers hold its
  // address.
  explicit TCaptureMessages(TMessages& sink) : FPrevious(GMessages) {
    GMessages = &sink;
    xmlSetGenericErrorFunc(&sink, GenericError);
    xmlSetStructuredErrorFunc(&sink, StructuredError);
  }
  ~TCaptureMessages() {
    GMessages = FPrevious;
    // Without an outer scope the null handler puts libxml2's default one back; otherwise the outer
    // sink is registered again.
    xmlSetGenericErrorFunc(FPrevious, FPrevious != nullptr ? GenericError : nullptr);
    xmlSetStructuredErrorFunc(FPrevious, FPrevious != nullptr ? StructuredError : nullptr);
  }
  TCaptureMessages(const TCaptureMessages&) = delete;
  TCaptureMessages& operator=(const TCaptureMessages&) = delete;

private:
  TMessages* FPrevious;
};

// Both sets are made once in EnsureXsltInit and then shared by the transformations; they differ in
// that the second forbids reading local files as well.
xsltSecurityPrefsPtr GSecurity = nullptr;
xsltSecurityPrefsPtr GServiceDataSecurity = nullptr;

// Every path that compiles or transforms calls this first. call_once makes callers on other
// threads wait until the registrations and both security sets are complete.
void EnsureXsltInit() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmldom_detail::EnsureLibraryInit();
    xsltInit();
    exsltRegisterAll();
    // Style sheets written for the COM DOM call msxsl:node-set().
    xsltRegisterExtModuleFunction(X("node-set"), X(KMSXSLNamespace), xsltFunctionNodeSet);
    // libxslt's generic messages go to the sink of the calling thread (or nowhere).
    xsltSetGenericErrorFunc(nullptr, GenericError);
    GSecurity = xsltNewSecurityPrefs();
    xsltSetSecurityPrefs(GSecurity, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
    xsltSetSecurityPrefs(GSecurity, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
    xsltSetSecurityPrefs(GSecurity, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
    xsltSetSecurityPrefs(GSecurity, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
    // The default set covers loads made where no transformation context has its own set, such as
    // those of xsl:include while a sheet is compiled.
    xsltSetDefaultSecurityPrefs(GSecurity);
    GServiceDataSecurity = xsltNewSecurityPrefs();
    for (xsltSecurityOption option : {XSLT_SECPREF_READ_FILE, XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
                                      XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK})
      xsltSetSecurityPrefs(GServiceDataSecurity, option, xsltSecurityForbid);
  });
}

// ---- values ----------------------------------------------------------------------------------

// Nodes of documents that are not ours (result tree fragments, documents read by document())
// are copied into a new document of ours so that handles can be given out.
TXMLNodeList NodesFromSet(xmlNodeSetPtr set) {
  // The list keeps the order of the set. Each foreign node is copied by itself with its subtree,
  // so two foreign nodes that were parent and child there are unrelated in the list.
  TXMLNodeList list;
  if (set == nullptr) return list;
  TXMLDocument foreignCopies;
  for (int i = 0; i < set->nodeNr; ++i) {
    xmlNodePtr n = set->nodeTab[i];
    // Namespace nodes in a set are xmlNs records behind a node pointer, of which no more than the
    // type may be read here; they are left out, so the list can be shorter than the set.
    if (n == nullptr || n->type == XML_NAMESPACE_DECL) continue;
    TXMLNode node = MakeXMLNode(n);
    if (node.IsEmpty()) {
      // Checked before either copy, because libxml2 copies a tree by recursion and a very deep one
      // would exhaust the stack.
      xmldom_detail::CheckWalkDepth(n);
      if (n->type == XML_DOCUMENT_NODE || n->type == XML_HTML_DOCUMENT_NODE) {
        xmlDocPtr copy = xmlCopyDoc(reinterpret_cast<xmlDocPtr>(n), 1);
        if (copy == nullptr) throw std::bad_alloc();
        for (xmlNodePtr c = copy->children; c != nullptr; c = c->next) xmldom_detail::ClearPrivate(c);
        node = AdoptXMLDocument(copy);
      } else {
        // One document takes all copied nodes of this set and is made when the first of them turns
        // up; whole documents become documents of their own above.
        if (foreignCopies.IsEmpty()) foreignCopies = TXMLDocument::Create();
        xmlNodePtr copy = xmlDocCopyNode(n, foreignCopies.RawDoc(), 1);
        if (copy == nullptr) throw std::bad_alloc();
        xmldom_detail::ClearPrivate(copy);
        xmldom_detail::HolderOf(copy)->MayHaveDetached = true;  // freed with its last handle
        node = MakeXMLNode(copy);
      }
    }
    list.Add(node);
  }
  return list;
}

// The XPath object is read and stays the caller's to free. A result tree fragment arrives as a
// node set, and types without a counterpart in TXSLValue become their string value.
TXSLValue ValueFromXPath(xmlXPathObjectPtr obj) {
  if (obj == nullptr) return {};
  switch (obj->type) {
    case XPATH_NODESET:
    case XPATH_XSLT_TREE: return TXSLValue(NodesFromSet(obj->nodesetval));
    case XPATH_BOOLEAN: return TXSLValue(obj->boolval != 0);
    case XPATH_NUMBER: return TXSLValue(obj->floatval);
    case XPATH_STRING: return TXSLValue(std::string(obj->stringval != nullptr ? Z(obj->stringval) : ""));
    default: {
      xmlChar* s = xmlXPathCastToString(obj);
      std::string text = s != nullptr ? Z(s) : "";
      xmlFree(s);
      return TXSLValue(std::move(text));
    }
  }
}

// The caller owns the object returned, which is null when memory runs out. Nodes are put in by
// pointer and not copied, so the value must outlive the object's use. An empty value becomes the
// empty string.
xmlXPathObjectPtr XPathFromValue(const TXSLValue& value) {
  const auto& data = value.Data();
  if (std::holds_alternative<bool>(data)) return xmlXPathNewBoolean(std::get<bool>(data) ? 1 : 0);
  if (std::holds_alternative<double>(data)) return xmlXPathNewFloat(std::get<double>(data));
  if (std::holds_alternative<std::string>(data))
    return xmlXPathNewString(X(std::get<std::string>(data).c_str()));
  if (std::holds_alternative<TXMLNodeList>(data)) {
    xmlXPathObjectPtr obj = xmlXPathNewNodeSet(nullptr);
    if (obj == nullptr) return nullptr;
    // Empty handles are skipped, and xmlXPathNodeSetAdd leaves out a node that is already in the
    // set.
    for (const TXMLNode& n : std::get<TXMLNodeList>(data))
      if (n.Raw() != nullptr) xmlXPathNodeSetAdd(obj->nodesetval, n.Raw());
    return obj;
  }
  return xmlXPathNewCString("");
}

// ---- extension objects -------------------------------------------------------------------------

struct TRun {
  // Points to a list on the stack of Transform; the objects in it are borrowed from the processor
  // for the length of the run.
  const std::vector<std::pair<std::string, IXSLExtensionObject*>>* Objects = nullptr;
  xmlXPathFuncLookupFunc PreviousLookup = nullptr;
  void* PreviousLookupData = nullptr;
  // The first exception of an extension function, kept because it cannot pass through libxslt's C
  // frames; Transform throws it again after cleaning up.
  std::exception_ptr Error;
  std::vector<TXSLValue> Keep;  // node sets handed back to libxslt stay alive for the run
};

// The one C function behind all extension functions. It finds the run through the transformation
// context and the object through the namespace of the function being called, then converts the
// arguments, invokes and converts back. Whatever happens, the arguments are taken off the XPath
// stack and one value is pushed.
void ExtensionTrampoline(xmlXPathParserContextPtr ctxt, int nargs) {
  xsltTransformContextPtr tctxt = xsltXPathGetTransformContext(ctxt);
  TRun* run = tctxt != nullptr ? static_cast<TRun*>(tctxt->_private) : nullptr;
  std::vector<xmlXPathObjectPtr> raw(static_cast<std::size_t>(nargs > 0 ? nargs : 0), nullptr);
  // The last argument lies on top of the stack, so filling runs backwards: for f(a, b) the first
  // pop gives b for raw[1], the second a for raw[0].
  for (int i = nargs - 1; i >= 0; --i) raw[static_cast<std::size_t>(i)] = valuePop(ctxt);
  xmlXPathObjectPtr result = nullptr;
  try {
    if (run == nullptr) throw EXMLError("Extension function called outside a transformation.");
    const char* uri = Z(ctxt->context->functionURI);
    const char* name = Z(ctxt->context->function);
    IXSLExtensionObject* object = nullptr;
    for (const auto& [ns, obj] : *run->Objects)
      if (uri != nullptr && ns == uri) {
        object = obj;
        break;
      }
    if (object == nullptr || name == nullptr) throw EXMLError("Unknown extension function.");
    std::vector<TXSLValue> args;
    args.reserve(raw.size());
    for (xmlXPathObjectPtr o : raw) args.push_back(ValueFromXPath(o));
    TXSLValue value = object->Invoke(name, args);
    // The XPath object made next borrows the nodes of this value, and the sheet may hold it in a
    // variable long after this call; the copy in Keep holds their handles until the run ends.
    if (value.IsNodeSet()) run->Keep.push_back(value);
    result = XPathFromValue(value);
  } catch (...) {
    // Later failures may merely follow from the first one, so the first is the one kept.
    if (run != nullptr && !run->Error) run->Error = std::current_exception();
    if (tctxt != nullptr) {
      xsltTransformError(tctxt, nullptr, nullptr, "An extension function failed.\n");
      // Stops the processing of templates; Transform also reads this state and discards a result
      // that was built in part.
      tctxt->state = XSLT_STATE_STOPPED;
    }
    result = nullptr;
  }
  for (xmlXPathObjectPtr o : raw) xmlXPathFreeObject(o);
  // The XPath evaluator expects a function to leave a value on its stack, so a failed call pushes
  // an empty string.
  if (result == nullptr) result = xmlXPathNewCString("");
  valuePush(ctxt, result);
}

// Decides by namespace alone: any function name in an object's namespace gets the trampoline, and
// a name the object does not know comes to light in Invoke. Other namespaces go on to the lookup
// that was registered before.
xmlXPathFunction ExtensionLookup(void* data, const xmlChar* name, const xmlChar* uri) {
  auto* run = static_cast<TRun*>(data);
  if (uri != nullptr && run->Objects != nullptr)
    for (const auto& entry : *run->Objects)
      if (entry.first == Z(uri)) return ExtensionTrampoline;
  if (run->PreviousLookup != nullptr) return run->PreviousLookup(run->PreviousLookupData, name, uri);
  return nullptr;
}

// Sets a global variable of the run directly, as libxslt's own parameter calls take strings and
// not node sets. The value belongs to this function from the call on: it goes to the context or is
// freed on failure.
bool AddGlobal(xsltTransformContextPtr ctxt, const std::string& name, const std::string& uri,
               xmlXPathObjectPtr value) {
  if (value == nullptr) return false;
  if (ctxt->globalVars == nullptr) ctxt->globalVars = xmlHashCreate(20);
  auto* elem = static_cast<xsltStackElemPtr>(xmlMalloc(sizeof(xsltStackElem)));
  if (elem == nullptr) {
    xmlXPathFreeObject(value);
    return false;
  }
  std::memset(elem, 0, sizeof(xsltStackElem));
  elem->context = ctxt;
  // Names come from the context's dictionary, which owns them, so the failure path below frees the
  // element but not its names.
  elem->name = xmlDictLookup(ctxt->dict, X(name.c_str()), -1);
  elem->nameURI = uri.empty() ? nullptr : xmlDictLookup(ctxt->dict, X(uri.c_str()), -1);
  // Marks the value as final, so libxslt does not evaluate an expression for it; a value passed in
  // replaces the default of an xsl:param with that name.
  elem->computed = 1;
  elem->value = value;
  // Fails for a name already in the table. Once added, the element and its value are freed with
  // the context.
  if (xmlHashAddEntry2(ctxt->globalVars, elem->name, elem->nameURI, elem) != 0) {
    xmlXPathFreeObject(value);
    xmlFree(elem);
    return false;
  }
  return true;
}

// The style sheet as text, then parsed the way libxslt parses style sheets (with a dictionary,
// CDATA as text), with external loads refused.
xmlDocPtr StylesheetCopy(const TXMLNode& stylesheet) {
  xmlNodePtr n = stylesheet.Raw();
  if (n == nullptr) throw EXMLError("The stylesheet is empty.");
  std::string text;
  if (n->type == XML_DOCUMENT_NODE) {
    // A document may hold comments alone or nothing; this is caught here with a message of its own
    // before any text is made.
    xmlNodePtr root = xmlDocGetRootElement(reinterpret_cast<xmlDocPtr>(n));
    if (root == nullptr) throw EXMLError("The stylesheet document is empty.");
    text = stylesheet.Xml();
  } else if (n->type == XML_ELEMENT_NODE) {
    text = stylesheet.Xml();
  } else {
    throw EXMLError("The stylesheet must be a document or an element.");
  }
  if (text.size() > static_cast<std::size_t>(INT_MAX)) throw EXMLError("The stylesheet is too large.");
  // Keeps the address of the original document, so that relative xsl:include and xsl:import
  // references resolve against it.
  const char* base = n->doc != nullptr && n->doc->URL != nullptr ? Z(n->doc->URL) : nullptr;
  xmldom_detail::TBlockExternalLoads block;
  TMessages messages;
  TCaptureMessages capture(messages);
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), base, "UTF-8",
                                XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_NOCDATA |
                                    XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_BIG_LINES);
  if (doc == nullptr) throw EXMLError("The stylesheet cannot be read: " + messages.First());
  return doc;
}

// ---- Transforming a node inside its document -----------------------------------------------------
// libxslt always starts at the document node. A node is transformed inside its whole document,
// with itself as the context, through a variant of the sheet whose root template (above every
// other) applies templates to the start node, handed over as a parameter.

constexpr const char* KStartNamespace = "urn:quarnel-xslt-start-node";
// The sheet variant declares this name in KStartNamespace and Transform sets it under the same
// pair; the separate namespace keeps it apart from the sheet's own parameters.
constexpr const char* KStartParameter = "node";

// Where a node lies in its document: the child index on each level below the document node
// (document type nodes not counted); empty when the node is not inside a document's tree.
std::vector<int> PathInDocument(xmlNodePtr n) {
  // Filled from the node upwards and reversed at the document node. With a document type, a
  // comment and the root at the top, the root's third child gives 2, then 1 for the root, and so
  // {1, 2}.
  std::vector<int> path;
  for (xmlNodePtr c = n; c != nullptr; c = c->parent) {
    if (c->type == XML_DOCUMENT_NODE) {
      std::reverse(path.begin(), path.end());
      return path;
    }
    int index = 0;
    for (xmlNodePtr s = c->prev; s != nullptr; s = s->prev)
      if (s->type != XML_DTD_NODE) ++index;
    path.push_back(index);
  }
  return {};
}

// The inverse of PathInDocument, usable on a copy without its document type since neither counts
// that node. For {1} over document type, comment and root, the first is skipped, the comment
// raises i to 1 and the loop stops at the root. Null when a level has too few children.
xmlNodePtr NodeAtPath(xmlDocPtr doc, const std::vector<int>& path) {
  xmlNodePtr c = reinterpret_cast<xmlNodePtr>(doc);
  for (int index : path) {
    c = c->children;
    for (int i = 0; c != nullptr && (c->type == XML_DTD_NODE || i < index); c = c->next)
      if (c->type != XML_DTD_NODE) ++i;
    if (c == nullptr) return nullptr;
  }
  return c;
}

bool IsXsltElement(xmlNodePtr n, const char* name) {
  return n != nullptr && n->type == XML_ELEMENT_NODE && n->ns != nullptr &&
         xmlStrEqual(n->ns->href, X(xmldom_detail::XSLTNamespace)) && xmlStrEqual(n->name, X(name));
}

// A namespace declared on the element under a prefix of its own.
xmlNsPtr DeclareOwnNamespace(xmlNodePtr element, const char* uri, const char* prefix) {
  // With the prefix "p" it tries p, p2, p3 and so on, and takes the first one not bound on the
  // element, so no declaration of the sheet is overridden.
  std::string name = prefix;
  for (int i = 2; xmlSearchNs(element->doc, element, X(name.c_str())) != nullptr; ++i)
    name = std::string(prefix) + std::to_string(i);
  return xmlNewNs(element, X(uri), X(name.c_str()));
}

// Null when the sheet takes no such template (a literal result element as style sheet).
xsltStylesheetPtr CompileStartVariant(const TTemplateData& data, const std::string& mode, const std::string& modeURI) {
  // Starts from the kept text, because compiling has changed the first document. Each null
  // returned here makes Transform fall back to a copy of the subtree.
  if (data.SourceText.empty() || data.SourceText.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;
  xmlDocPtr doc = nullptr;
  TMessages messages;
  {
    xmldom_detail::TBlockExternalLoads block;
    TCaptureMessages capture(messages);
    doc = xmlReadMemory(data.SourceText.data(), static_cast<int>(data.SourceText.size()),
                        data.BaseURL.empty() ? nullptr : data.BaseURL.c_str(), "UTF-8",
                        XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOERROR |
                            XML_PARSE_NOWARNING | XML_PARSE_BIG_LINES);
  }
  if (doc == nullptr) return nullptr;
  xmlNodePtr root = xmlDocGetRootElement(doc);
  // A literal result element used as a sheet has no top level where a parameter and a template
  // could be added.
  if (!IsXsltElement(root, "stylesheet") && !IsXsltElement(root, "transform")) {
    xmlFreeDoc(doc);
    return nullptr;
  }
  const xmlNsPtr start = DeclareOwnNamespace(root, KStartNamespace, "quarnelstart");
  const std::string parameter = std::string(Z(start->prefix)) + ":" + KStartParameter;
  // The variant's own namespace stays out of the result's elements, beside the sheet's own exclusions.
  {
    // The attribute value is a copy to be freed. The new prefix is added to the old list, so "a b"
    // becomes "a b" followed by the variant's prefix.
    xmlChar* excluded = xmlGetNoNsProp(root, X("exclude-result-prefixes"));
    std::string prefixes = excluded != nullptr ? std::string(Z(excluded)) + " " : std::string();
    xmlFree(excluded);
    prefixes += Z(start->prefix);
    xmlSetProp(root, X("exclude-result-prefixes"), X(prefixes.c_str()));
  }
  std::string modeName;
  if (!mode.empty()) {
    modeName = mode;
    if (!modeURI.empty()) {
      // A mode in a sheet is written as a prefixed name, so its URI needs a prefix here; libxslt
      // compares the URI, and the prefix chosen does not matter.
      const xmlNsPtr modeNs = DeclareOwnNamespace(root, modeURI.c_str(), "quarnelmode");
      modeName = std::string(Z(modeNs->prefix)) + ":" + mode;
    }
  }
  // Appended after everything else, so that xsl:import stays first.
  xmlNodePtr param = xmlNewChild(root, root->ns, X("param"), nullptr);
  xmlNewProp(param, X("name"), X(parameter.c_str()));
  xmlNodePtr rootTemplate = xmlNewChild(root, root->ns, X("template"), nullptr);
  xmlNewProp(rootTemplate, X("match"), X("/"));
  // When several templates match the same node the higher priority wins, which puts this one ahead
  // of a "/" template of the sheet itself.
  xmlNewProp(rootTemplate, X("priority"), X("1000000"));
  // The run starts at the document node in the start mode, so the template must carry that mode to
  // be found, and the call below must carry it on to the start node.
  if (!modeName.empty()) xmlNewProp(rootTemplate, X("mode"), X(modeName.c_str()));
  xmlNodePtr apply = xmlNewChild(rootTemplate, root->ns, X("apply-templates"), nullptr);
  xmlNewProp(apply, X("select"), X(("$" + parameter).c_str()));
  if (!modeName.empty()) xmlNewProp(apply, X("mode"), X(modeName.c_str()));

  xsltStylesheetPtr style;
  {
    xmldom_detail::TBlockExternalLoads block(true);
    TCaptureMessages capture(messages);
    style = xsltParseStylesheetDoc(doc);
  }
  // A sheet that came back with errors already owns the document and frees it; without a sheet the
  // document is still ours.
  if (style == nullptr || style->errors != 0) {
    if (style != nullptr)
      xsltFreeStylesheet(style);
    else
      xmlFreeDoc(doc);
    return nullptr;
  }
  if (style->encoding != nullptr) xmlFree(style->encoding);
  style->encoding = xmlStrdup(X("UTF-8"));
  return style;
}

// The key for mode "m" in "urn:x" is "{urn:x}m", and "{}" without a mode. The lock is held while
// compiling, so two threads cannot build the same variant twice. The sheet returned belongs to the
// template data and must not be freed by the caller.
xsltStylesheetPtr StartVariant(TTemplateData& data, const std::string& mode, const std::string& modeURI) {
  const std::string key = "{" + modeURI + "}" + mode;
  std::lock_guard<std::mutex> lock(data.StartLock);
  const auto found = data.StartVariants.find(key);
  if (found != data.StartVariants.end()) return found->second;
  xsltStylesheetPtr style = CompileStartVariant(data, mode, modeURI);
  data.StartVariants.emplace(key, style);
  return style;
}

}  // namespace

// ---- TXSLValue -------------------------------------------------------------------------------

std::string TXSLValue::AsString() const {
  // Follows XPath's text forms: the number 1.0 gives "1" and a boolean "true" or "false". A node
  // list gives the text of its first entry, and an empty list or value the empty string.
  if (const auto* s = std::get_if<std::string>(&FData)) return *s;
  if (const auto* b = std::get_if<bool>(&FData)) return *b ? "true" : "false";
  if (const auto* d = std::get_if<double>(&FData)) {
    xmlChar* s = xmlXPathCastNumberToString(*d);
    std::string r = s != nullptr ? Z(s) : "";
    xmlFree(s);
    return r;
  }
  if (const auto* l = std::get_if<TXMLNodeList>(&FData)) {
    if (l->Empty()) return {};
    xmlNodePtr n = (*l)[0].Raw();
    xmlChar* s = n != nullptr ? xmlXPathCastNodeToString(n) : nullptr;
    std::string r = s != nullptr ? Z(s) : "";
    xmlFree(s);
    return r;
  }
  return {};
}

// Strings and node lists go through their text and XPath's number rules: "12" gives 12, while "x"
// and the empty string give NaN.
double TXSLValue::AsNumber() const {
  if (const auto* d = std::get_if<double>(&FData)) return *d;
  if (const auto* b = std::get_if<bool>(&FData)) return *b ? 1.0 : 0.0;
  if (IsEmpty()) return NAN;
  // libxml2 sets its NaN constant when it initialises; before that "x" would read as 0.
  xmldom_detail::EnsureLibraryInit();
  std::string s = AsString();
  return xmlXPathCastStringToNumber(X(s.c_str()));
}

// XPath's rules: 0 and NaN are false, and a string is true when it has any characters, so "false"
// and "0" are both true.
bool TXSLValue::AsBoolean() const {
  if (const auto* b = std::get_if<bool>(&FData)) return *b;
  if (const auto* d = std::get_if<double>(&FData)) return *d != 0 && !std::isnan(*d);
  if (const auto* s = std::get_if<std::string>(&FData)) return !s->empty();
  if (const auto* l = std::get_if<TXMLNodeList>(&FData)) return !l->Empty();
  return false;
}

const TXMLNodeList& TXSLValue::AsNodeSet() const {
  // A static list, so that the reference returned for values of other types stays valid.
  static const TXMLNodeList empty;
  if (const auto* l = std::get_if<TXMLNodeList>(&FData)) return *l;
  return empty;
}

// ---- TXSLTemplate ----------------------------------------------------------------------------

namespace {

// An xsl:include or xsl:import anywhere in the sheet.
bool HasExternalSheet(xmlNodePtr node) {
  // Looks at the node, the siblings after it and everything below them. The namespace URI decides,
  // so the prefix used in the sheet makes no difference.
  for (xmlNodePtr c = node; c != nullptr; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (c->ns != nullptr && xmlStrEqual(c->ns->href, XSLT_NAMESPACE) &&
        (xmlStrEqual(c->name, X("include")) || xmlStrEqual(c->name, X("import"))))
      return true;
    if (HasExternalSheet(c->children)) return true;
  }
  return false;
}

}  // namespace

// The caller's sheet is read and never compiled itself, so later changes to it do not reach the
// template. Throws EXMLError with libxslt's messages when the sheet cannot be used.
TXSLTemplate TXSLTemplate::Compile(const TXMLNode& stylesheet, TXSLPolicy policy) {
  EnsureXsltInit();
  xmlDocPtr copy = StylesheetCopy(stylesheet);
  // Has to come before compiling, since that is when libxslt loads included and imported sheets.
  if (policy == TXSLPolicy::ServiceData && HasExternalSheet(xmlDocGetRootElement(copy))) {
    xmlFreeDoc(copy);
    throw EXMLError("The stylesheet may not include or import other style sheets.");
  }
  // The text as it goes in, for the start-node variants (compiling changes the document).
  std::string sourceText;
  {
    xmlChar* text = nullptr;
    int length = 0;
    // If this yields no text, SourceText stays empty and no start variant is made; the template
    // works all the same.
    xmlDocDumpMemoryEnc(copy, &text, &length, "UTF-8");
    if (text != nullptr) sourceText.assign(Z(text), static_cast<std::size_t>(length));
    xmlFree(text);
  }
  TMessages messages;
  xsltStylesheetPtr style;
  {
    xmldom_detail::TBlockExternalLoads block(true);
    TCaptureMessages capture(messages);
    style = xsltParseStylesheetDoc(copy);
  }
  if (style == nullptr || style->errors != 0) {
    // libxslt owns the document only when it hands back a usable style sheet.
    if (style != nullptr)
      xsltFreeStylesheet(style);
    else
      xmlFreeDoc(copy);
    std::string reason = messages.First();
    throw EXMLError(reason.empty() ? std::string("The stylesheet is not valid.") : reason);
  }
  // Output is UTF-8 text whatever the sheet declares.
  if (style->encoding != nullptr) xmlFree(style->encoding);
  // Serialising reads the encoding from the sheet. The string is allocated by libxml2 because
  // xsltFreeStylesheet frees it.
  style->encoding = xmlStrdup(X("UTF-8"));
  auto data = std::make_shared<TTemplateData>();
  data->SourceText = std::move(sourceText);
  if (style->doc != nullptr && style->doc->URL != nullptr) data->BaseURL = Z(style->doc->URL);
  data->Style = style;
  // Imported sheets can ask for space stripping as well, so the whole import chain is searched and
  // not just the main sheet.
  for (xsltStylesheetPtr s = style; s != nullptr; s = xsltNextImport(s))
    if (s->stripSpaces != nullptr || s->stripAll != 0) data->StripsSpace = true;
  data->Stylesheet = stylesheet;
  data->ServiceData = policy == TXSLPolicy::ServiceData;
  TXSLTemplate result;
  result.FData = std::move(data);
  return result;
}

TXMLNode TXSLTemplate::Stylesheet() const {
  return FData != nullptr ? FData->Stylesheet : TXMLNode();
}

// Gives up the template's handle on the source sheet. The compiled sheet is independent of it and
// goes on working; from then on Stylesheet() returns an empty node.
TXMLNode TXSLTemplate::DetachStylesheet() {
  if (FData == nullptr) return {};
  TXMLNode node = std::move(FData->Stylesheet);
  FData->Stylesheet = TXMLNode();
  return node;
}

TXSLProcessor TXSLTemplate::CreateProcessor() const {
  if (FData == nullptr) throw EXMLError("The template is empty.");
  TXSLProcessor processor;
  // Shares the data rather than copying it, so a processor stays usable after its template is
  // gone.
  processor.FTemplate = FData;
  return processor;
}

// ---- TXSLProcessor ---------------------------------------------------------------------------

void TXSLProcessor::AddParameter(std::string_view name, TXSLValue value,
                                 std::string_view namespaceURI) {
  // Replaces a parameter of the same name and namespace. Two entries for one name would make
  // AddGlobal refuse the second and the transformation fail.
  for (auto& p : FParameters)
    if (p.Name == name && p.NamespaceURI == namespaceURI) {
      p.Value = std::move(value);
      return;
    }
  FParameters.push_back({std::string(name), std::string(namespaceURI), std::move(value)});
}

void TXSLProcessor::AddObject(std::shared_ptr<IXSLExtensionObject> object,
                              std::string_view namespaceURI) {
  // One object per namespace, a later one replacing the earlier. If the object is null, its
  // namespace stays registered and calls into it fail as unknown functions.
  for (auto& o : FObjects)
    if (o.NamespaceURI == namespaceURI) {
      o.Object = std::move(object);
      return;
    }
  FObjects.push_back({std::string(namespaceURI), std::move(object)});
}

// An empty mode means the default mode, and the namespace then has no effect on the run.
void TXSLProcessor::SetStartMode(std::string_view mode, std::string_view namespaceURI) {
  FStartMode.assign(mode);
  FStartModeURI.assign(namespaceURI);
}

// Has three routes: a document or its document element runs on the whole document, a deeper
// element runs through a start variant, and anything else is put alone into a new document. State
// of the run is local, and the processor's parameters and objects must not change meanwhile.
std::string TXSLProcessor::Transform(const TXMLNode& input) const {
  if (FTemplate == nullptr) throw EXMLError("The processor has no template.");
  xmlNodePtr n = input.Raw();
  if (n == nullptr) throw EXMLError("The input node is empty.");
  EnsureXsltInit();

  // An element below the document element is transformed inside its whole document with
  // itself as the context (absolute paths reach the rest of the document), through the sheet's
  // start-node variant.
  const bool documentOrElement = n->type == XML_DOCUMENT_NODE ||
                                 (n->type == XML_ELEMENT_NODE && n->parent != nullptr &&
                                  n->parent->type == XML_DOCUMENT_NODE);
  xsltStylesheetPtr style = FTemplate->Style;
  std::vector<int> startPath;
  if (!documentOrElement && n->type == XML_ELEMENT_NODE) {
    // An empty path means the element is not attached to a document, so there is no surrounding
    // tree to run in.
    startPath = PathInDocument(n);
    if (!startPath.empty()) {
      if (xsltStylesheetPtr variant = StartVariant(*FTemplate, FStartMode, FStartModeURI))
        style = variant;
      else
        startPath.clear();
    }
  }
  const bool inDocument = documentOrElement || !startPath.empty();

  // The document libxslt runs on: the input's own document (libxslt does not change it unless
  // it strips space), else a copy of the document or of the subtree.
  TXMLDocument source;
  xmlNodePtr startNode = nullptr;
  if (inDocument && !FTemplate->StripsSpace) {
    // This handle keeps the document alive while libxslt works on its tree.
    source = input.OwnerDocument();
    startNode = n;
  } else {
    source = TXMLDocument::Create();
    if (inDocument) {
      for (xmlNodePtr c = n->doc->children; c != nullptr; c = c->next)
        if (c->type != XML_DTD_NODE) source.AppendChild(MakeXMLNode(c));
      // The start node must belong to the tree being transformed, so its counterpart in the copy
      // is looked up by position; the document type left out above was not counted in the path.
      if (!startPath.empty()) startNode = NodeAtPath(source.RawDoc(), startPath);
    } else {
      source.AppendChild(input);
    }
  }
  xmlDocPtr doc = inDocument && !FTemplate->StripsSpace ? n->doc : source.RawDoc();
  if (!startPath.empty() && startNode == nullptr) throw EXMLError("The input node is not in its document copy.");

  std::vector<std::pair<std::string, IXSLExtensionObject*>> objects;
  for (const auto& o : FObjects) objects.emplace_back(o.NamespaceURI, o.Object.get());

  TMessages messages;
  TRun run;
  run.Objects = &objects;
  xmlDocPtr result = nullptr;
  xsltTransformContextPtr ctxt = nullptr;
  {
    TCaptureMessages capture(messages);
    ctxt = xsltNewTransformContext(style, doc);
    if (ctxt == nullptr) throw std::bad_alloc();
    xsltSetCtxtSecurityPrefs(FTemplate->ServiceData ? GServiceDataSecurity : GSecurity, ctxt);
    xsltSetTransformErrorFunc(ctxt, &messages, GenericError);
    // The trampoline finds its run through this pointer, so it must be set before any expression
    // is evaluated.
    ctxt->_private = &run;
    // Saved before the next call replaces them, so that ExtensionLookup can pass on names it does
    // not handle.
    run.PreviousLookup = ctxt->xpathCtxt->funcLookupFunc;
    run.PreviousLookupData = ctxt->xpathCtxt->funcLookupData;
    xmlXPathRegisterFuncLookup(ctxt->xpathCtxt, ExtensionLookup, &run);
    if (!FStartMode.empty()) {
      ctxt->mode = xmlDictLookup(ctxt->dict, X(FStartMode.c_str()), -1);
      ctxt->modeURI =
          FStartModeURI.empty() ? nullptr : xmlDictLookup(ctxt->dict, X(FStartModeURI.c_str()), -1);
    }
    bool ok = true;
    for (const auto& p : FParameters) {
      xmlXPathObjectPtr value = XPathFromValue(p.Value);
      // A parameter that cannot be set keeps the sheet from running at all; result then stays null
      // and counts as a failure below.
      if (!AddGlobal(ctxt, p.Name, p.NamespaceURI, value)) ok = false;
    }
    if (!startPath.empty()) {
      xmlXPathObjectPtr value = xmlXPathNewNodeSet(startNode);
      if (!AddGlobal(ctxt, KStartParameter, KStartNamespace, value)) ok = false;
    }
    if (ok) {
      // Documents read by document() may not pull in DTDs or external entities.
      xmldom_detail::TBlockExternalLoads block(true);
      result = xsltApplyStylesheetUser(style, doc, nullptr, nullptr, nullptr, ctxt);
    }
  }
  // libxslt may hand back a result tree even after an error or a stop, so the state is checked as
  // well.
  bool failed = result == nullptr || ctxt->state != XSLT_STATE_OK;
  std::string output;
  if (!failed) {
    xmlChar* buf = nullptr;
    int len = 0;
    // Serialises as the sheet's xsl:output says, taking it from the sheet that ran. An empty
    // result may leave the buffer null, and the output is then empty.
    if (xsltSaveResultToString(&buf, &len, result, style) != 0)
      failed = true;
    else if (buf != nullptr)
      output.assign(Z(buf), static_cast<std::size_t>(len));
    xmlFree(buf);
  }
  if (result != nullptr) xmlFreeDoc(result);
  xsltFreeTransformContext(ctxt);
  // Thrown after the result and the context are freed, and ahead of the general error, so the
  // caller gets the extension object's own exception instead of libxslt's message about it.
  if (run.Error) std::rethrow_exception(run.Error);
  if (failed) {
    std::string reason = messages.First();
    throw EXMLError(reason.empty() ? std::string("The transformation failed.") : reason);
  }
  return output;
}
