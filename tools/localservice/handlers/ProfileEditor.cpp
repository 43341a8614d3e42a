// The company profile editor page: the page the client's profile editor window shows for one
// company profile. The address request (qn:url, Suppliers.cpp) hands out a ticket that names the
// profile, the mode and the user; the page shows the profile type's fields with the company's
// answers, and its post stores them in the company's schema instance and the profile's status.

#include <map>
#include <random>

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "platform/rtl/SysUtils.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

// Serves the editor through tickets kept as meta values in the store: NewProfileEditorTicket
// writes one under this prefix plus a random token, and ProfileEditorPage turns the token back
// into profile, mode and user before it does anything else. LoadPageData then gathers the profile,
// its type, the company and the stored answers, and PageHtml renders them. A post in edit mode
// passes each editable field through StoredForm, and only when no field is refused does a single
// transaction write the answers and the status. The store holds all state between requests.
constexpr const char* TicketMeta = "profileeditor:";
// Only these two modes accept a post. Any other number, such as the default 1, shows the answers
// as plain text without buttons.
constexpr int EditMode = 0;
constexpr int ReviewMode = 4;

struct TProfileTicket {
  std::string ProfileId;
  int Mode = 1;
  std::string UserId;
};

// Makes 32 lowercase hexadecimal digits. TicketOf accepts exactly this length and alphabet, so the
// two must change together.
std::string NewTicketToken() {
  std::random_device random;
  static const char* digits = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 32; ++i) token += digits[random() % 16];
  return token;
}

// Checks the token's shape before the lookup, so no other text becomes part of a meta key.
// PageHtml also relies on this check, because it writes the token into the form without encoding
// it. An unknown token gives nullopt, which the page answers with 403.
std::optional<TProfileTicket> TicketOf(TLocalStore& store, const std::string& token) {
  if (token.size() != 32 || token.find_first_not_of("0123456789abcdef") != std::string::npos) return std::nullopt;
  const std::optional<std::string> value = store.MetaValue(TicketMeta + token);
  if (!value) return std::nullopt;
  const TXMLNode ticket = LoadXML(*value);
  TProfileTicket result;
  result.ProfileId = ticket.GetAttribute("companyprofileid");
  // A missing or unreadable mode falls back to 1, which is view only, rather than to 0, which
  // would allow editing.
  result.Mode = StrToIntDef(ticket.GetAttribute("mode"), 1);
  result.UserId = ticket.GetAttribute("userid");
  return result;
}

std::string Html(const std::string& text) { return XMLEncode(text); }

// One field of the profile type, with its definition and the company's stored answer.
struct TPageField {
  TXMLNode Field;       // qn:schemafield
  TXMLNode Definition;  // qn:schemafielddefinition
  TXMLNode Value;       // qn:schemainstancevalue, or null
  // This name ties the page to its post: it is the control's id and name, the request parameter
  // read back, and the key of the typed answers. Definition 17 gives "Field_17" in all of them.
  std::string Name() const { return "Field_" + Definition.GetAttribute("schemafielddefinitionid"); }
  // A missing type becomes -1, which Editable refuses, so such a field is shown but never stored.
  int Type() const { return StrToIntDef(Definition.GetAttribute("schemafieldtypeid"), -1); }
  std::string Caption() const {
    const std::string shown = Definition.GetAttribute("displayname");
    return shown.empty() ? Definition.GetAttribute("fieldname") : shown;
  }
};

// A snapshot read at the start of a request. The post keeps pointers to the fields inside Pages,
// so Pages must not change while those answers are in use.
struct TPageData {
  TXMLNode Profile;
  TXMLNode Schema;
  TXMLNode Company;
  TXMLNode Instance;  // null when the company has no answers yet
  std::vector<std::pair<std::string, std::vector<TPageField>>> Pages;  // page name, fields
};

bool IsDeleted(const TXMLNode& node) { return IsTrueFlag(node.GetAttribute("isdeleted")); }

// Follows the ids from object to object: the profile names its schema and company, the company
// names its schema instance, and the schema's type names the field definitions. A missing profile,
// schema or company ends the request with a refusal, while a missing instance only means that
// nothing has been answered yet.
TPageData LoadPageData(TServiceCall& call, const TProfileTicket& ticket) {
  TPageData data;
  data.Profile = StoredObject(call.Store, {"qn:companyprofile", ticket.ProfileId});
  if (!data.Profile) throw ELocalServiceRefusal("There is no company profile " + ticket.ProfileId + ".");
  data.Schema = StoredObject(call.Store, {"qn:schema", data.Profile.GetAttribute("schemaid")});
  if (!data.Schema) throw ELocalServiceRefusal("The profile's type is no longer defined.");
  EnsureQnSelection(data.Schema);
  const TXMLNode directory = SupplierDirectory(call);
  data.Company = directory.SelectSingleNode("qn:company[@companyid = " +
                                            XPathStringLiteral(data.Profile.GetAttribute("companyid")) + "]");
  if (!data.Company) throw ELocalServiceRefusal("The profile's company is no longer in the supplier database.");
  const std::string instanceId = data.Company.GetAttribute("schemainstanceid");
  // A company without answers has no integer id here. Instance then stays null, and the first
  // successful save creates one and links it to the company.
  if (IsIntegerText(instanceId)) data.Instance = StoredObject(call.Store, {"qn:schemainstance", instanceId});
  if (data.Instance) EnsureQnSelection(data.Instance);
  TXMLNode definitions = StoredObject(call.Store, {"qn:schemafielddefinitions", data.Schema.GetAttribute("schematypeid")});
  if (definitions) EnsureQnSelection(definitions);
  for (const TXMLNode& page : data.Schema.SelectNodes("qn:schemapage")) {
    // Only an explicit "0" hides a page, so a page without the isvisible attribute is shown. The
    // same holds for fields below.
    if (IsDeleted(page) || page.GetAttribute("isvisible") == "0") continue;
    std::vector<TPageField> fields;
    for (const TXMLNode& field : page.SelectNodes("qn:schemafield")) {
      if (IsDeleted(field) || field.GetAttribute("isvisible") == "0") continue;
      const std::string id = field.GetAttribute("schemafielddefinitionid");
      const TXMLNode definition =
          definitions ? definitions.SelectSingleNode("qn:schemafielddefinition[@schemafielddefinitionid = " +
                                                     XPathStringLiteral(id) + "]")
                      : TXMLNode();
      // Name, type and caption all come from the definition, so a field without one cannot be
      // shown and is dropped. If the schema type has no definitions at all, the pages keep their
      // headings over empty tables.
      if (!definition || IsDeleted(definition)) continue;
      TPageField shown{field, definition, {}};
      // Answers are matched by definition id, not by the field's own id. The save writes the same
      // definition id back, so both sides must use the same key.
      if (data.Instance)
        shown.Value = data.Instance.SelectSingleNode("qn:schemainstancevalue[@schemafielddefinitionid = " +
                                                     XPathStringLiteral(id) + "]");
      fields.push_back(shown);
    }
    data.Pages.emplace_back(page.GetAttribute("name"), std::move(fields));
  }
  return data;
}

// Field types the page edits: texts, check box, choices, numbers and dates (a sequence number
// is the service's own and shown only).
constexpr int SequenceType = 12;
constexpr int AttachmentType = 11;
// Types 0 to 7 are exactly those for which StoredForm and ValueAttribute have a stored form the
// page can take. Widening the range means extending both of them and adding a control in FieldRow,
// or the post would write to an attribute with an empty name.
bool Editable(int type) { return type >= 0 && type <= 7; }

// Counts UTF-8 characters by skipping continuation bytes, whose top two bits are 10. For "é",
// stored as C3 A9, the byte C3 counts and A9 does not, giving 1, so length limits apply to
// characters and not to bytes.
size_t CharacterCount(const std::string& text) {
  size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

// The attribute of a schema instance value that holds an answer of the type.
std::string ValueAttribute(int type) {
  // FieldText reads through this mapping and the post writes through it, so an answer returns from
  // where it was put. Choices keep the option's id, not its text.
  switch (type) {
    case 0: case SequenceType: return "shorttextvalue";
    case 1: return "longtextvalue";
    case 2: return "bitvalue";
    case 3: case 4: return "schemafielddefinitionoptionid";
    case 5: return "integervalue";
    case 6: return "decimalvalue";
    case 7: return "datevalue";
    default: return {};
  }
}

// Deleted options are left out for the drop-down, for the shown text and for the check of a posted
// choice alike. An answer that still points to a deleted option therefore reads as blank.
std::vector<TXMLNode> Options(const TPageField& field) {
  std::vector<TXMLNode> options;
  for (const TXMLNode& option : ChildElements(field.Definition))
    if (option.NodeName() == "qn:schemafielddefinitionoption" && !IsDeleted(option)) options.push_back(option);
  return options;
}

// The answer as the page's field holds it.
std::string FieldText(const TPageField& field) {
  if (!field.Value) return {};
  const std::string stored = field.Value.GetAttribute(ValueAttribute(field.Type()));
  // Undoes the time part StoredForm adds: "2024-03-05T00:00:00" becomes "2024-03-05", the form the
  // date field accepts when it is posted again.
  if (field.Type() == 7) return stored.substr(0, 10);
  return stored;
}

// What the answer reads as on a page that does not edit it.
std::string ShownText(const TPageField& field) {
  const std::string text = FieldText(field);
  switch (field.Type()) {
    // A check box without a stored answer reads as "No", since its text is then empty.
    case 2: return text == "1" || text == "true" ? "Yes" : "No";
    case 3: case 4:
      for (const TXMLNode& option : Options(field))
        if (option.GetAttribute("schemafielddefinitionoptionid") == text) return option.GetAttribute("optionvalue");
      return {};
    default: return text;
  }
}

// The names of the files attached to the field in the instance (current documents only).
std::string AttachedNames(const TXMLNode& instance, const TPageField& field) {
  std::string names;
  if (!instance) return names;
  const std::string id = field.Definition.GetAttribute("schemafielddefinitionid");
  // The outer element ties the attachment to the field by definition id, while the name and the
  // deleted flag are read from the library document inside it.
  for (const TXMLNode& document : instance.SelectNodes("qn:schemainstancedocument[@schemafielddefinitionid = " +
                                                       XPathStringLiteral(id) + "]/qn:librarydocument")) {
    if (IsDeleted(document)) continue;
    names += (names.empty() ? "" : ", ") + document.GetAttribute("name");
  }
  return names;
}

std::string FieldRow(const TXMLNode& instance, const TPageField& field, bool editing,
                     const std::map<std::string, std::string>& typed) {
  const std::string name = field.Name();
  const auto given = typed.find(name);
  // What was typed wins over the stored answer even when it is empty, so after a refused post a
  // field the user cleared stays cleared instead of showing its old value.
  const std::string text = given != typed.end() ? given->second : FieldText(field);
  const std::string caption = Html(field.Caption());
  std::string row = "<tr><td><label for=\"" + name + "\">" + caption + "</label>" +
                    (field.Field.GetAttribute("isrequired") == "1" ? " *" : "") + "</td><td>";
  const int type = field.Type();
  if (type == AttachmentType) {
    const std::string names = AttachedNames(instance, field);
    row += "<span id=\"" + name + "\">" + Html(names.empty() ? "(no file)" : names) +
           "</span> <span class=\"note\">Files are attached on the company's Attachments page.</span>";
  } else if (!editing || !Editable(type)) {
    // In edit mode this branch gets only types the page cannot edit, and their stored text is
    // shown as it is. In the other modes it also gets choices and check boxes, which ShownText
    // turns into the option's text or Yes and No.
    row += "<span id=\"" + name + "\">" + Html(editing ? text : ShownText(field)) + "</span>";
  } else if (type == 1) {
    row += "<textarea id=\"" + name + "\" name=\"" + name + "\" title=\"" + caption + "\" rows=\"3\" cols=\"50\">" +
           Html(text) + "</textarea>";
  } else if (type == 2) {
    // Browsers send nothing for an unchecked box, so the post sees no "1" and StoredForm stores
    // "0".
    row += "<input type=\"checkbox\" id=\"" + name + "\" name=\"" + name + "\" value=\"1\" title=\"" + caption + "\"" +
           (text == "1" || text == "true" ? " checked=\"checked\"" : "") + "/>";
  } else if (type == 3 || type == 4) {
    // The blank first entry lets a choice be left open or taken back. StoredForm accepts its empty
    // value as no answer.
    row += "<select id=\"" + name + "\" name=\"" + name + "\" title=\"" + caption + "\"><option value=\"\"></option>";
    for (const TXMLNode& option : Options(field)) {
      const std::string id = option.GetAttribute("schemafielddefinitionoptionid");
      row += "<option value=\"" + Html(id) + "\"" + (id == text ? " selected=\"selected\"" : "") + ">" +
             Html(option.GetAttribute("optionvalue")) + "</option>";
    }
    row += "</select>";
  } else {
    row += "<input type=\"text\" id=\"" + name + "\" name=\"" + name + "\" title=\"" + caption + "\" value=\"" +
           Html(text) + "\"" + (type == 7 ? " placeholder=\"yyyy-mm-dd\"" : "") + "/>";
  }
  return row + "</td></tr>";
}

// Every id other than "0" and "2", a missing one included, reads as "Unverified".
const char* ReviewStatusText(const std::string& id) {
  if (id == "0") return "Verified";
  if (id == "2") return "Rejected";
  return "Unverified";
}

std::string PageHtml(const TPageData& data, const std::string& token, int mode, const std::string& message,
                     const std::vector<std::string>& errors, const std::map<std::string, std::string>& typed,
                     bool closeNow) {
  // Only edit mode gets input controls for the fields. In review mode the answers are plain text
  // and the review status is the one thing that can be changed.
  const bool editing = mode == EditMode;
  std::string html = "<!DOCTYPE html><html><head><meta charset=\"UTF-8\"><title>" + Html(data.Schema.GetAttribute("name")) +
                     "</title><style>body{font-family:sans-serif;font-size:10pt}td{padding:2px 6px}"
                     ".error{color:#a00000}.note{color:#555}</style></head><body>";
  html += "<h1>" + Html(data.Schema.GetAttribute("name")) + "</h1><p>" + Html(data.Company.GetAttribute("name")) + "</p>";
  if (!message.empty()) html += "<p id=\"Message\">" + Html(message) + "</p>";
  for (const std::string& error : errors) html += "<p class=\"error\">" + Html(error) + "</p>";
  html += "<form method=\"post\" action=\"" + std::string(ProfileEditorPath) + "\"><input type=\"hidden\" name=\"ticket\" value=\"" +
          token + "\"/>";
  for (const auto& [page, fields] : data.Pages) {
    html += "<h2>" + Html(page) + "</h2><table>";
    for (const TPageField& field : fields) html += FieldRow(data.Instance, field, editing, typed);
    html += "</table>";
  }
  if (editing) {
    html += "<p><input type=\"submit\" name=\"action\" value=\"Save\"/> <input type=\"submit\" name=\"action\" value=\"Submit\"/></p>";
  } else if (mode == ReviewMode) {
    const std::string status = data.Profile.GetAttribute("reviewstatusid");
    html += "<p><label for=\"reviewstatusid\">Review status</label> <select id=\"reviewstatusid\" name=\"reviewstatusid\" "
            "title=\"Review status\">";
    for (const char* id : {"0", "1", "2"})
      html += std::string("<option value=\"") + id + "\"" + (status == id ? " selected=\"selected\"" : "") + ">" +
              ReviewStatusText(id) + "</option>";
    html += "</select> <input type=\"submit\" name=\"action\" value=\"Save Review\"/></p>";
  }
  html += "</form>";
  // Asks the program hosting the browser control to close the window. Only the answer to a
  // successful submit passes closeNow as true.
  if (closeNow) html += "<script>window.external.close();</script>";
  return html + "</body></html>";
}

// The typed answer in the stored form, or why it cannot be taken.
std::string StoredForm(const TPageField& field, const std::string& text, std::string& error) {
  // The caller must pass in an empty error and judge the result by it alone, because a refused
  // number is returned together with its message. Surrounding blanks are dropped before any check,
  // so an answer of spaces counts as empty.
  const std::string trimmed = Trim(text);
  const std::string caption = field.Caption();
  switch (field.Type()) {
    case 0: {
      const int length = static_cast<int>(CharacterCount(trimmed));
      // A limit that is missing or 0 does not apply. With minimum 3 and maximum 5, "ab" has length
      // 2 and is refused with "takes 3 to 5 characters". An empty answer passes whatever the
      // minimum, because required fields are checked by the post and only on submit.
      const int minimum = StrToIntDef(field.Definition.GetAttribute("minimum"), 0);
      const int maximum = StrToIntDef(field.Definition.GetAttribute("maximum"), 0);
      if (!trimmed.empty() && ((minimum > 0 && length < minimum) || (maximum > 0 && length > maximum))) {
        if (minimum == maximum)
          error = caption + " takes " + std::to_string(minimum) + " characters.";
        else if (maximum > 0)
          error = caption + " takes " + std::to_string(minimum) + " to " + std::to_string(maximum) + " characters.";
        else
          error = caption + " takes at least " + std::to_string(minimum) + " characters.";
      }
      return trimmed;
    }
    // Never returns an empty text, so the required check on submit does not stop an unchecked box.
    case 2: return trimmed == "1" ? "1" : "0";
    case 3: case 4:
      if (trimmed.empty()) return {};
      // The posted id is compared with the field's current options, so an option deleted while the
      // page was open is refused.
      for (const TXMLNode& option : Options(field))
        if (option.GetAttribute("schemafielddefinitionoptionid") == trimmed) return trimmed;
      error = caption + ": the choice is not one of the field's options.";
      return {};
    case 5: {
      // The parsed number serves only as the test; what is stored is the trimmed text. Decimals
      // below work the same way.
      int value = 0;
      if (!trimmed.empty() && !TryStrToInt(trimmed, value)) error = caption + ": \"" + trimmed + "\" is not a whole number.";
      return trimmed;
    }
    case 6: {
      Extended value = 0;
      if (!trimmed.empty() && !TryStrToFloatDot(trimmed, value)) error = caption + ": \"" + trimmed + "\" is not a number.";
      return trimmed;
    }
    case 7: {
      if (trimmed.empty()) return {};
      TDateTime value = 0;
      // The shape is tested first because substr throws when it starts past the end, so the parts
      // may be cut out only once the length is known to be 10. "2024-3-5" fails here with 8
      // characters, while "2024-02-30" has the right shape and is refused by TryEncodeDate. A
      // month or day that is not a number becomes 0, which is no valid date either.
      const bool shaped = trimmed.size() == 10 && trimmed[4] == '-' && trimmed[7] == '-';
      if (!shaped || !TryEncodeDate(StrToIntDef(trimmed.substr(0, 4), 0), StrToIntDef(trimmed.substr(5, 2), 0),
                                    StrToIntDef(trimmed.substr(8, 2), 0), value)) {
        error = caption + ": \"" + trimmed + "\" is not a date of the form yyyy-mm-dd.";
        return {};
      }
      return trimmed + "T00:00:00";
    }
    default: return trimmed;
  }
}

}  // namespace

// The mode and the user are fixed when the ticket is made. Later page requests take both from the
// ticket, so updates are recorded under this user whatever the page request itself carries. The
// profile id is not checked here; LoadPageData refuses one that does not exist.
std::string NewProfileEditorTicket(TServiceCall& call, const std::string& profileId, int mode) {
  const std::string token = NewTicketToken();
  const TXMLNode ticket = NewElement("ticket", {{"companyprofileid", profileId}, {"mode", std::to_string(mode)},
                                                {"userid", call.UserId.empty() ? std::string("42") : call.UserId}});
  call.Store.SetMetaValue(TicketMeta + token, ticket.Xml());
  return token;
}

TScorecardPageAnswer ProfileEditorPage(TServiceCall& call, const TScorecardPageRequest& request) {
  TScorecardPageAnswer answer;
  const std::string token = request.Param("ticket");
  const std::optional<TProfileTicket> ticket = TicketOf(call.Store, token);
  if (!ticket) {
    answer.Status = 403;
    answer.Body = "<html><head><title>Refused</title></head><body><p>This profile editor page has expired. Close it and "
                  "open the profile again.</p></body></html>";
    return answer;
  }
  // Loaded before the method is looked at, so a post is also refused when the profile, its type or
  // its company has gone since the page was opened.
  const TPageData data = LoadPageData(call, *ticket);
  if (request.Method != "POST") {
    // Set by the Location of a successful post. It only selects one of two fixed messages; any
    // other value shows none.
    const std::string done = request.Param("done");
    answer.Body = PageHtml(data, token, ticket->Mode,
                           done == "saved" ? "The profile was saved." : done == "reviewed" ? "The review was saved." : "",
                           {}, {}, false);
    return answer;
  }
  const std::string action = request.Param("action");
  // Taken once, so a submit records the same revision and submission time.
  const std::string now = UTCText(call.Now());
  // The mode comes from the stored ticket, not from the form. A review post on an edit ticket
  // falls through to the refusal below.
  if (ticket->Mode == ReviewMode && action == "Save Review") {
    const std::string status = request.Param("reviewstatusid");
    if (status != "0" && status != "1" && status != "2") throw ELocalServiceRefusal("The review status is not known.");
    // Carries the key and only the attributes the review sets; the answers are not part of this
    // update.
    const TXMLNode update = NewElement("qn:companyprofile", {{"companyprofileid", ticket->ProfileId},
                                                             {"reviewstatusid", status},
                                                             {"reviewedby", ticket->UserId},
                                                             {"reviewtime", now}});
    call.Store.ApplyUpdate(update, ticket->UserId);
    answer.Location = std::string(ProfileEditorPath) + "?ticket=" + token + "&done=reviewed";
    return answer;
  }
  if (ticket->Mode != EditMode || (action != "Save" && action != "Submit"))
    throw ELocalServiceRefusal("This profile is open for viewing only.");

  // Every answer is checked before anything is stored; a refused post shows what was typed.
  std::map<std::string, std::string> typed;
  // Collected over all pages, so the user sees every problem at once instead of one for each post.
  std::vector<std::string> errors;
  std::vector<std::pair<const TPageField*, std::string>> answers;
  for (const auto& page : data.Pages)
    for (const TPageField& field : page.second) {
      // Fields the page only shows are skipped, so the update has no element for attachments or
      // sequence numbers.
      if (!Editable(field.Type())) continue;
      const std::string text = request.Param(field.Name());
      typed[field.Name()] = text;
      std::string error;
      const std::string stored = StoredForm(field, text, error);
      // Required fields matter only on submit, so an incomplete profile can still be saved.
      // Testing error first keeps it to one message for a field: a wrong date comes back empty
      // with its own error and is not also reported as missing.
      if (error.empty() && action == "Submit" && stored.empty() && field.Field.GetAttribute("isrequired") == "1")
        error = field.Caption() + " must be filled in before the profile is submitted.";
      if (!error.empty()) errors.push_back(error);
      answers.emplace_back(&field, stored);
    }
  if (!errors.empty()) {
    answer.Body = PageHtml(data, token, EditMode, "Nothing was saved.", errors, typed, false);
    return answer;
  }
  // The answers, the company's link to a new instance and the profile's status belong together. In
  // one transaction, a failure in a later step does not leave answers stored that no company
  // points to.
  call.Store.Transaction([&] {
    // Stays empty for a company's first answers. The text "new-instance" then stands in as the id,
    // and the real one is taken from the keys ApplyUpdate returns.
    std::string instanceId = data.Instance ? data.Instance.GetAttribute("schemainstanceid") : std::string();
    const TXMLNode instance =
        NewElement("qn:schemainstance", {{"schemainstanceid", instanceId.empty() ? std::string("new-instance") : instanceId},
                                         {"schemaid", data.Instance ? data.Instance.GetAttribute("schemaid")
                                                                    : data.Schema.GetAttribute("schemaid")}});
    for (const auto& [field, stored] : answers) {
      const std::string definitionId = field->Definition.GetAttribute("schemafielddefinitionid");
      const TXMLNode value = AppendElement(instance, "qn:schemainstancevalue");
      // An existing answer keeps its id, so it is changed rather than added a second time. A new
      // one gets a temporary id built from its definition, such as "new-value-17", which keeps new
      // answers apart within the update.
      value.SetAttribute("schemainstancevalueid", field->Value ? field->Value.GetAttribute("schemainstancevalueid")
                                                               : "new-value-" + definitionId);
      value.SetAttribute("schemainstanceid", instance.GetAttribute("schemainstanceid"));
      value.SetAttribute("schemafielddefinitionid", definitionId);
      value.SetAttribute("schemafieldtypeid", std::to_string(field->Type()));
      // Empty answers are written too; otherwise clearing a field would leave its old answer in
      // the store.
      value.SetAttribute(ValueAttribute(field->Type()), stored);
    }
    const std::vector<TStoreKey> touched = call.Store.ApplyUpdate(instance, ticket->UserId);
    if (instanceId.empty() && !touched.empty()) {
      // A company's first answers: the company names its new schema instance.
      const TXMLNode directory = SupplierDirectory(call);
      // The company is selected again from the directory just read, because the change must be
      // made in the same document that is saved next. data.Company came from an earlier read.
      const TXMLNode company = directory.SelectSingleNode(
          "qn:company[@companyid = " + XPathStringLiteral(data.Company.GetAttribute("companyid")) + "]");
      company.SetAttribute("schemainstanceid", touched.front().Id);
      SaveSupplierDirectory(call, directory);
    }
    const bool submit = action == "Submit";
    // A plain save always writes completion status "1", also for a profile that was submitted
    // before. Only a submit writes "2" and adds who submitted it and when.
    std::vector<std::pair<std::string, std::string>> status = {{"companyprofileid", ticket->ProfileId},
                                                                {"completionstatusid", submit ? "2" : "1"},
                                                                {"revisedby", ticket->UserId},
                                                                {"revisiontime", now}};
    if (submit) {
      status.emplace_back("submittedby", ticket->UserId);
      status.emplace_back("submissiontime", now);
    }
    call.Store.ApplyUpdate(NewElement("qn:companyprofile", status), ticket->UserId);
  });
  // Loads the data again, since data still holds the answers from before the transaction. Mode 1
  // is passed instead of the ticket's mode, so the last page shows plain text without buttons.
  if (action == "Submit") {
    // The editor window closes once the profile is submitted.
    answer.Body = PageHtml(LoadPageData(call, *ticket), token, 1, "The profile was submitted.", {}, {}, true);
    return answer;
  }
  answer.Location = std::string(ProfileEditorPath) + "?ticket=" + token + "&done=saved";
  return answer;
}
