// The stand-in as a stateful service: what one request saves, the next one reads back, across
// sessions, users and restarts; refused requests change nothing.

#include <gtest/gtest.h>

#include <httplib.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelCompression.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "platform/http/HttpClient.h"
#include "platform/xml/XmlDom.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/LocalStore.h"
#include "tools/localservice/handlers/Handlers.h"
#include "tests/roads/RoadReaders.h"

namespace fs = std::filesystem;

namespace {

// Binds the qn prefix. Update puts it on the outer element, so fragments inside can leave it out.
// DataObject packs its object into CDATA as text of its own, where the outer declaration does not
// reach, so there the caller has to put Qn on the object's root element.
const std::string Qn = "xmlns:qn=\"quarnel-node-2.2\"";

// An answer is a head closed by "</sv>" and then the payload; 5 is the length of that closing tag.
// An answer without the tag has no payload here, so the "HTTP 413 ..." text Send makes gives an
// empty string.
std::string AfterHead(const std::string& answer) {
  const size_t end = answer.find("</sv>");
  return end == std::string::npos ? std::string() : answer.substr(end + 5);
}

// Gives the head without its closing tag, or the whole text when there is no tag. A failed
// transfer therefore still shows its "HTTP ..." text to checks that search the head.
std::string HeadOf(const std::string& answer) {
  const size_t end = answer.find("</sv>");
  return end == std::string::npos ? answer : answer.substr(0, end);
}

// Compression comes first and the six-bit encoding second, because the compressed bytes must
// become plain text before they can stand in XML. Unpack has to undo the two in the opposite order
// and with the same flag.
std::string Pack(const std::string& xml) { return EncodeSixBitText(CompressString(xml, true)); }

std::string Unpack(const std::string& packed) { return ExpandString(DecodeSixBitText(packed), true); }

// One signed-in user talking to the service over its own connection.
class TClientSession {
public:
  // The base address is copied and the password encrypted once, here. A session made before a
  // Restart keeps the address the service had then, so tests open new sessions after one. The
  // password is encrypted under the settings made in SetUp, which must come first.
  TClientSession(const TLocalService& service, std::string user, std::string password)
      : FBase(service.BaseUrl()), FUser(std::move(user)), FPassword(EncryptString(password)) {}

  // The whole answer text of a request.
  std::string Send(const std::string& request) {
    THttpRequest http;
    http.Method = THttpMethod::hmPost;
    http.Url = FBase + LocalServiceSslPath;
    // Each request carries the user name and encrypted password in its own cl element, so nothing
    // about the session is remembered between calls. The XML follows "data=" as it stands, without
    // percent-encoding, and the request text is inserted verbatim: callers are responsible for its
    // escaping and may send broken XML on purpose.
    http.Body = "data=<cl username=\"" + FUser + "\" password=\"" + FPassword + "\" subdomain=\"sample\">" + request +
                "</cl>";
    http.Headers = {"Content-Type: application/x-www-form-urlencoded"};
    http.TimeoutMs = 20000;
    const THttpResponse response = FClient.Perform(http);
    // A failed transfer or another status becomes ordinary text starting with "HTTP " and the
    // number. AfterHead finds no payload in such text, so Ask returns nothing for it just as for a
    // refusal; tests that need the status itself, such as the 413 case, look at the result of
    // Send.
    if (!response.Completed || response.Status != 200)
      return "HTTP " + std::to_string(response.Status) + " " + response.Error;
    return response.Body;
  }
  // The payload's root element; nothing for an error answer.
  TXMLNode Ask(const std::string& request) {
    // The error flag is looked for in the head alone, so a payload that happens to contain the
    // same words is still loaded. An answer without the flag but also without a payload gives an
    // empty node too, which callers test with ASSERT_TRUE or EXPECT_FALSE.
    const std::string answer = Send(request);
    if (HeadOf(answer).find("error=\"true\"") != std::string::npos || AfterHead(answer).empty()) return {};
    return LoadDataXml(AfterHead(answer));
  }
  // Asks for an element in the form of an unfilled placeholder, received="false", which the
  // service answers in full. The attributes are inserted as written, so the caller supplies the
  // quotes around the key.
  TXMLNode Node(const std::string& element, const std::string& attributes) {
    return Ask("<" + element + " " + Qn + " " + attributes + " received=\"false\"/>");
  }
  // Returns the complete answer and not a node, because callers need the head to see a refusal and
  // the payload to see what was stored. The payload has an element of its own around the stored
  // objects; callers go one level down, for example with SelectSingleNode("*").
  std::string Update(const std::string& fragment) { return Send("<qn:update " + Qn + ">" + fragment + "</qn:update>"); }
  // A data-object request or update; the object as the service answered it ("" for none).
  std::string DataObject(const char* kind, const std::string& objectXml) {
    // The object goes out packed inside CDATA and its answer comes back the same way, so the
    // answer must be unpacked before it can be compared or loaded. The kind is put into both the
    // opening and the closing tag and must be a bare element name such as "updatedataobject".
    const std::string answer = Send(std::string("<qn:") + kind + " " + Qn + " parsertype=\"1\"><![CDATA[" +
                                    Pack(objectXml) + "]]></qn:" + kind + ">");
    // An answer without CDATA gives an empty string, which stands both for a refused request and
    // for an object that does not exist. The 9 skips "<![CDATA[", and the same 9 is taken off the
    // length so that "]]>" stays outside the packed text.
    const size_t open = answer.find("<![CDATA[");
    if (open == std::string::npos) return {};
    const size_t close = answer.find("]]>", open);
    return Unpack(answer.substr(open + 9, close - open - 9));
  }

private:
  std::string FBase;
  std::string FUser;
  std::string FPassword;
  THttpClient FClient;
};

// Gives each test a folder and a store file of its own, with a real service running on it. Tests
// change state through sessions over HTTP and then check it either through another session or
// directly through Service->Store(), which shows what was really kept and not only what was
// answered.
class LocalServiceState : public ::testing::Test {
protected:
  void SetUp() override {
    // These two settings are made through free functions and not through the service's options, so
    // they stand before Start and before the first session encrypts its password.
    SetPacketKey(LocalServiceTestPacketKey());
    SetUsePrivateCipherInstances(true);
    // mkdtemp replaces the six X characters in place, so this must be a writable array and not a
    // pointer to a literal. When it fails, the assertion ends SetUp, and GoogleTest then skips the
    // test body but still runs TearDown.
    char pattern[] = "/tmp/localservice-state-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Folder = pattern;
    Start();
  }
  void TearDown() override {
    // The service goes first so that it no longer uses the store file when its folder is removed.
    // Tests that clear the folder or delete the state file themselves keep the same order.
    Service.reset();
    fs::remove_all(Folder);
  }
  void Start() {
    TLocalServiceOptions options;
    // The file name depends on Folder alone, so a second Start in the same test opens the state
    // the first one left. If the file was removed in between, the store begins again from the
    // sample.
    options.StateFile = (Folder / "state.sqlite").string();
    // The limit is 262144 bytes. The refused update with a note of 300 * 1024 = 307200 characters
    // exceeds it and is answered with 413, while the 70000-byte upload fits. Changing the limit
    // means looking at both tests.
    options.MaxBodyLength = 256 * 1024;
    options.MailboxFolder = Mailbox;
    Service = StartTestService(false, options);
  }
  void Restart() {
    // The old service is destroyed before the new one is created. Assigning in Start alone would
    // build the new service while the old one still held the same state file. A clock set with
    // SetClock goes with the old service, so tests that use one set it again after a Restart.
    Service.reset();
    Start();
  }
  // Each call makes a new session with its own connection. The buyer is user 42 with role 1, the
  // subdomain's administrator; the bidder is user 43 with role 2. Many expectations below rest on
  // these two identities.
  TClientSession Buyer() { return TClientSession(*Service, "tester", "secret"); }
  TClientSession Bidder() { return TClientSession(*Service, "bidder", "bidder"); }
  std::string EventXml(const std::string& id = "101") {
    // Reads the stored text directly, without a request, so comparing two results shows any change
    // in the project, including ones an answer would hide. A project the store lacks gives an
    // empty string.
    return Service->Store().ObjectXml({"qn:event", id}).value_or("");
  }

  fs::path Folder;
  std::string Mailbox;  // set before a Restart
  // Empty between a reset and the next Start. TearDown resets it explicitly, which matters for the
  // derived fixture: its clock member would otherwise be destroyed before this base member while
  // the service could still call the clock.
  std::unique_ptr<TLocalService> Service;
};

}  // namespace

TEST_F(LocalServiceState, NodesListsAndObjectsAnswerFromTheSeed) {
  TClientSession buyer = Buyer();
  const TXMLNode event = buyer.Node("qn:event", "internaleventid=\"101\"");
  ASSERT_TRUE(event);
  EXPECT_EQ(event.GetAttribute("name"), "Steel tender");
  EXPECT_EQ(event.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot").Length(), 3);
  EXPECT_EQ(event.SelectNodes("qn:attendees/qn:attendee/qn:permissions").Length(), 4) << "content stays with its object";
  EXPECT_EQ(event.SelectNodes("qn:eventpackage/qn:documents/qn:document").Length(), 3);
  // The forum stands in the project as a placeholder only; its content has to be asked for on its
  // own, as the qn:eventforum request further down does.
  EXPECT_TRUE(event.SelectSingleNode("qn:eventforum[@received = 'false']"));

  // A list holds its objects as placeholders; each answers in full on its own.
  const TXMLNode current = buyer.Node("qn:currentevents", "");
  ASSERT_TRUE(current);
  ASSERT_EQ(current.SelectNodes("qn:event[@received = 'false']").Length(), 6)
      << "the three tenders, the Dutch auction and the two polled live auctions";
  // The placeholders in the list have attributes but no lot groups. That is why the two projects
  // are asked for one by one below to see their lots and names.
  EXPECT_FALSE(current.SelectSingleNode("qn:event/qn:lotgroups"));
  EXPECT_EQ(buyer.Node("qn:event", "internaleventid=\"102\"").GetAttribute("name"), "Paper tender");
  EXPECT_EQ(buyer.Node("qn:event", "internaleventid=\"610\"").SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot").Length(), 7)
      << "the bid project answers in full";

  // Unknown nodes and objects the store lacks go on to the fixtures.
  EXPECT_EQ(buyer.Node("qn:eventforum", "").GetAttribute("messagecount"), "2");
  // The store has no project 999, so a fixture answers, and it answers with its own project 101.
  // The number that comes back is therefore not the one that was asked for, which proves which
  // source replied.
  EXPECT_EQ(buyer.Node("qn:event", "internaleventid=\"999\"").GetAttribute("internaleventid"), "101");
  // A test's own answer comes before the store.
  Service->SetAnswer("event", "<qn:event " + Qn + " internaleventid=\"101\" name=\"Set\"/>");
  EXPECT_EQ(buyer.Node("qn:event", "internaleventid=\"101\"").GetAttribute("name"), "Set");
}

// A project on the service always has its type, which the client reads as a number.
TEST_F(LocalServiceState, EverySampleProjectAnswersWithItsType) {
  TClientSession buyer = Buyer();
  for (const char* id : {"101", "102", "610", "620", "630", "640"}) {
    const std::string type = buyer.Node("qn:event", std::string("internaleventid=\"") + id + "\"").GetAttribute("eventtype");
    // The emptiness check is needed beside the digit check: find_first_not_of returns npos for an
    // empty text as well, so a missing type would pass the second expectation alone.
    EXPECT_FALSE(type.empty()) << id;
    EXPECT_EQ(type.find_first_not_of("0123456789"), std::string::npos) << id << ": " << type;
  }
}

// The wizard compares the revision it loaded with the one the service reports before it saves: a
// sample project nobody changed reports the revision it is served with.
TEST_F(LocalServiceState, EverySampleProjectReportsTheRevisionItIsServedWith) {
  TClientSession buyer = Buyer();
  for (const char* id : {"101", "102", "610", "620", "630", "640"}) {
    const TXMLNode event = buyer.Node("qn:event", std::string("internaleventid=\"") + id + "\"");
    ASSERT_TRUE(event) << id;
    // The revision is asked for with a request of its own and compared with the attribute of the
    // project read just before. Nothing is saved in between, so the two values must agree for each
    // of the six projects.
    const TXMLNode answer =
        buyer.Ask("<qn:eventrevision " + Qn + " internaleventid=\"" + std::string(id) + "\"/>");
    ASSERT_TRUE(answer) << id;
    EXPECT_EQ(answer.GetAttribute("revision"), event.GetAttribute("revision")) << id;
  }
}

TEST_F(LocalServiceState, AnUpdateIsReadBackByEveryRoad) {
  TClientSession buyer = Buyer();
  // A fragment update: attributes replace, an empty one removes, objects not named stay.
  const std::string answer = buyer.Update("<qn:event internaleventid=\"101\" name=\"Steel &amp; iron\" eventstatus=\"\" modified=\"1\"/>");
  EXPECT_NE(AfterHead(answer).find("name=\"Steel &amp; iron\""), std::string::npos) << answer;

  // Shows the merge rule of an update. The name was sent and is replaced; eventstatus was sent
  // empty and is gone, not stored as an empty text; the modified marker is not kept; eventid and
  // the three lots were not mentioned and are as before.
  const TXMLNode event = buyer.Node("qn:event", "internaleventid=\"101\"");
  EXPECT_EQ(event.GetAttribute("name"), "Steel & iron");
  EXPECT_FALSE(event.HasAttribute("eventstatus"));
  EXPECT_FALSE(event.HasAttribute("modified"));
  EXPECT_EQ(event.GetAttribute("eventid"), "P-101");
  EXPECT_EQ(event.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot").Length(), 3);
  EXPECT_EQ(buyer.Node("qn:currentevents", "").SelectSingleNode("qn:event[@internaleventid = '101']").GetAttribute("name"),
            "Steel & iron");

  // A data-object update of an object inside another, read back as an object and in its parent.
  const std::string lot = buyer.DataObject(
      "updatedataobject", "<qn:lot " + Qn + " internallotid=\"2\" lotid=\"L2\" name=\"Plates\" modified=\"1\"/>");
  EXPECT_EQ(LoadDataXml(lot).GetAttribute("name"), "Plates");
  // The request names the lot by its key alone. The type 3 was not part of the update above, so
  // finding it shows that the update merged into the stored lot and did not replace it.
  EXPECT_EQ(LoadDataXml(buyer.DataObject("requestdataobject", "<qn:lot " + Qn + " internallotid=\"2\"/>")).GetAttribute("lottypeid"),
            "3");
  EXPECT_TRUE(buyer.Node("qn:event", "internaleventid=\"101\"").SelectSingleNode("qn:lotgroups/qn:lotgroup/qn:lot[@name = 'Plates']"));

  // The signed-in user as an object, with the role the store gives it.
  const TXMLNode user = LoadDataXml(buyer.DataObject("requestdataobject", "<qn:user " + Qn + " userid=\"43\"/>"));
  EXPECT_EQ(user.SelectSingleNode("qn:permissions").GetAttribute("permissionroleid"), "2");
  EXPECT_EQ(buyer.DataObject("requestdataobject", "<qn:user " + Qn + " userid=\"4711\"/>"), "")
      << "no data: the client reports the object as deleted";
}

// Follows ids through a create, a delete and another create. A key that is not a number is the
// client's own and is exchanged for a number of the service; a number names an object that already
// exists.
TEST_F(LocalServiceState, CreatesGetNewIdsAndDeletesRemove) {
  TClientSession buyer = Buyer();
  const std::string temporary = "3F2504E0-4F89-11D3-9A0C-0305E82C3301";
  const TXMLNode created = LoadDataXml(buyer.DataObject(
      "updatedataobject", "<qn:event " + Qn + " internaleventid=\"101\"><qn:lotgroups><qn:lotgroup>"
                          "<qn:lot internallotid=\"" + temporary + "\" name=\"Rods\"><qn:note lotref=\"" + temporary +
                          "\"/></qn:lot></qn:lotgroup></qn:lotgroups></qn:event>"));
  const TXMLNode rods = created.SelectSingleNode("qn:lotgroups/qn:lotgroup/qn:lot[@name = 'Rods']");
  ASSERT_TRUE(rods) << created.Xml();
  // Project 101 starts with lots 1, 2 and 3, so the new lot gets 4. Project 620 has a lot 6201, so
  // the next id is not simply one above the highest lot number in the store.
  EXPECT_EQ(rods.GetAttribute("internallotid"), "4") << "the next id of its kind";
  // The note inside the new lot named it by the client's key. The service has to exchange that
  // reference together with the key, otherwise the note would point at a lot nobody can find.
  EXPECT_EQ(rods.SelectSingleNode("qn:note").GetAttribute("lotref"), "4") << "references follow the new id";
  EXPECT_EQ(created.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot").Length(), 4);

  // A new top-level object without any key, then one in a fragment.
  const std::string attachment = buyer.Update("<qn:attachment name=\"Terms\" uploadedfilename=\"terms.txt\"/>");
  EXPECT_NE(AfterHead(attachment).find("attachmentid=\"4\""), std::string::npos) << attachment;

  buyer.Update("<qn:lot internallotid=\"2\" deleted=\"1\"/>");
  const TXMLNode event = buyer.Node("qn:event", "internaleventid=\"101\"");
  // Three lots at the start, one created and one deleted make three again, so the count alone
  // would not show the deletion. The next two checks look for lot 2 itself, inside its project and
  // as an object of its own.
  EXPECT_EQ(event.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot").Length(), 3);
  EXPECT_FALSE(event.SelectSingleNode("qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = '2']"));
  EXPECT_EQ(buyer.DataObject("requestdataobject", "<qn:lot " + Qn + " internallotid=\"2\"/>"), "");
  // A deleted id is not handed out again.
  const TXMLNode next = LoadDataXml(buyer.DataObject("updatedataobject", "<qn:lot " + Qn + " internallotid=\"x\" name=\"N\"/>"));
  // Lot 2 is free by now, and 4 was the last number given, so the next one is 5. Handing out 2
  // again would let a client that still holds the deleted lot's key change a different lot.
  EXPECT_EQ(next.GetAttribute("internallotid"), "5");
}

TEST_F(LocalServiceState, TheStoreKeepsNoChangeMarkerAndDropsFlaggedFormulas) {
  TClientSession buyer = Buyer();
  // "modified" on the object, on content that is no object of its own and on an object inside.
  buyer.Update("<qn:event internaleventid=\"101\" modified=\"true\"><qn:notes modified=\"true\">"
               "<qn:note text=\"a\" modified=\"1\"/></qn:notes><qn:wexelformulas><qn:formulas>"
               "<qn:formula eventwexelformulaid=\"F1\" name=\"Kept\" isdeleted=\"0\" modified=\"true\"/>"
               "<qn:formula eventwexelformulaid=\"F2\" name=\"Dropped\" isdeleted=\"0\" modified=\"true\"/>"
               "</qn:formulas></qn:wexelformulas></qn:event>");
  // The whole stored text is searched, not single nodes, so a marker left at any depth is found.
  // The update set one on the project, on its notes, on a note and on both formulas.
  std::string stored = EventXml();
  EXPECT_EQ(stored.find("modified="), std::string::npos) << stored;
  const TXMLNode event = LoadDataXml(stored);
  ASSERT_TRUE(event.SelectSingleNode("qn:notes/qn:note[@text = 'a']")) << stored;
  const TXMLNode dropped = event.SelectSingleNode("qn:wexelformulas/qn:formulas/qn:formula[@name = 'Dropped']");
  ASSERT_TRUE(dropped) << stored;
  // F2 was the client's own key and the service may have given the formula another. The key is
  // read back by the formula's name, since the update that removes it must use the stored one.
  const std::string droppedId = dropped.GetAttribute("eventwexelformulaid");

  // The client flags a stored formula it removes; the save drops it, its neighbour stays.
  buyer.Update("<qn:event internaleventid=\"101\"><qn:wexelformulas><qn:formulas><qn:formula eventwexelformulaid=\"" +
               droppedId + "\" isdeleted=\"1\" modified=\"true\"/></qn:formulas></qn:wexelformulas></qn:event>");
  stored = EventXml();
  // The formula must be gone in two places: as an object the store can look up by key, and in the
  // text of the project that contained it. The neighbour's name shows that the list around it was
  // not dropped as well.
  EXPECT_FALSE(Service->Store().HasObject({"qn:formula", droppedId}));
  EXPECT_EQ(stored.find("Dropped"), std::string::npos) << stored;
  EXPECT_NE(stored.find("Kept"), std::string::npos) << stored;
  // A kind without the flag keeps isdeleted as its own state.
  buyer.Update("<qn:lot internallotid=\"2\" isdeleted=\"1\"/>");
  // For a lot, isdeleted is plain data and the lot stays. Lots are removed with the attribute
  // deleted instead, as the tests above and below do.
  EXPECT_TRUE(Service->Store().HasObject({"qn:lot", "2"}));
}

TEST_F(LocalServiceState, TwoSessionsSeeEachOthersChanges) {
  TClientSession buyer = Buyer();
  TClientSession bidder = Bidder();
  // The bidder reads the project before the buyer changes anything. Its later answers must come
  // from the present state of the store and not from what it was given on this first read.
  ASSERT_TRUE(bidder.Node("qn:event", "internaleventid=\"101\""));
  buyer.Update("<qn:task taskid=\"1\" name=\"Review the bids on Plates\"/>");
  EXPECT_EQ(bidder.Node("qn:tasklist", "").SelectSingleNode("qn:task").GetAttribute("name"), "Review the bids on Plates");
  bidder.Update("<qn:attendee eventattendeeid=\"501\" firstname=\"Beatrice\"/>");
  // The path continues to qn:permissions below the renamed attendee. The update sent a first name
  // only, so the attendee has to keep the content it had.
  EXPECT_TRUE(buyer.Node("qn:event", "internaleventid=\"101\"")
                  .SelectSingleNode("qn:attendees/qn:attendee[@firstname = 'Beatrice']/qn:permissions"));
}

TEST_F(LocalServiceState, ARestartKeepsTheStateAndDoesNotSeedAgain) {
  // Leaves one change of each sort behind: a changed attribute, a deleted lot and an added login.
  // None of them would survive if the next start filled the store from the sample again.
  Buyer().Update("<qn:event internaleventid=\"102\" name=\"Paper and board\"/>");
  Buyer().Update("<qn:lot internallotid=\"3\" deleted=\"true\"/>");
  Service->SetUser("added", "pw");
  Restart();
  TClientSession buyer = Buyer();
  EXPECT_EQ(buyer.Node("qn:event", "internaleventid=\"102\"").GetAttribute("name"), "Paper and board");
  // Two lots are left of the three in the sample. If the sample had been loaded again, lot 3 would
  // be back and the count would be three.
  EXPECT_EQ(buyer.Node("qn:event", "internaleventid=\"101\"").SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot").Length(), 2);
  EXPECT_TRUE(TClientSession(*Service, "added", "pw").Node("qn:event", "internaleventid=\"101\"")) << "logins are kept";
  // The permission bits are compared as a whole, so a bit for the group or for others fails the
  // test, as does a missing right of the owner.
  EXPECT_EQ(fs::status(Folder / "state.sqlite").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
      << "the store holds passwords";

  // A new file starts from the seed.
  Service.reset();
  // The service has to be gone before the file is removed, and Start then finds no state. The
  // other project's old name coming back proves that the sample is loaded into a new file.
  fs::remove(Folder / "state.sqlite");
  Start();
  EXPECT_EQ(Buyer().Node("qn:event", "internaleventid=\"102\"").GetAttribute("name"), "Paper tender");
}

TEST_F(LocalServiceState, BadOrRefusedUpdatesAnswerAnErrorAndChangeNothing) {
  TClientSession buyer = Buyer();
  // The bidder's lock on project 102 is needed by the case "another user (Bea Bidder) is currently
  // editing it" below. Without it the buyer's update would succeed and change the project.
  ASSERT_TRUE(Bidder().Ask("<qn:userlock " + Qn + " requesttype=\"grant\" userlocktypeid=\"0\" applicationid=\"102\" sessionid=\"\"/>"));
  const std::string before101 = EventXml("101");
  const std::string before102 = EventXml("102");
  // A refused create would show neither in project 101 nor in 102, because a lot sent on its own
  // is not part of them. The count of all stored lots covers that, for instance in the case that
  // sends lot "T" before the locked project.
  const size_t lotsBefore = Service->Store().Objects("qn:lot").size();
  const std::string packedLot = Pack("<qn:lot " + Qn + " name=\"no key\"/>");
  struct TCase {
    std::string Request;
    // A part of the message expected in the answer's head, or a text beginning with "HTTP" when
    // the request is turned away before the service makes an answer of the usual form.
    std::string Error;
  } cases[] = {
      {"<qn:update " + Qn + "><qn:event internaleventid=\"101\" name=\"x\"><unclosed></qn:update>", "not well-formed XML"},
      {"<qn:update " + Qn + "><qn:event internaleventid=\"101\" name=\"x\"/><qn:gadget id=\"1\"/></qn:update>",
       "\"qn:gadget\" is not known"},
      {"<qn:requestdataobject " + Qn + " parsertype=\"1\"><![CDATA[" + packedLot + "]]></qn:requestdataobject>",
       "carries no internallotid"},
      {"<qn:updatedataobject " + Qn + " parsertype=\"1\"><![CDATA[]]></qn:updatedataobject>", "carries no object"},
      {"<qn:updatedataobject " + Qn + " parsertype=\"1\"><![CDATA[" + Pack("<qn:lot internallotid=\"1\"") +
           "]]></qn:updatedataobject>",
       "not well-formed XML"},
      {"<qn:update " + Qn + "><qn:event internaleventid=\"101\" name=\"x\"/><qn:lot internallotid=\"77\" deleted=\"1\"/></qn:update>",
       "does not exist"},
      {"<qn:update " + Qn + "><qn:lot internallotid=\"T\" name=\"new\"/><qn:event internaleventid=\"102\" name=\"taken\"/></qn:update>",
       "another user (Bea Bidder) is currently editing it"},
      {"<qn:update " + Qn + "><qn:event internaleventid=\"101\" note=\"" + std::string(300 * 1024, 'n') + "\"/></qn:update>",
       "HTTP 413"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Error);
    const std::string answer = buyer.Send(c.Request);
    // rfind with position 0 tests for a prefix. Only the beginning is compared for such cases,
    // because Send appends the transfer's own error text after the status.
    if (c.Error.rfind("HTTP", 0) == 0) {
      EXPECT_EQ(answer.substr(0, c.Error.size()), c.Error);
    } else {
      EXPECT_NE(HeadOf(answer).find("error=\"true\" type=\"error\">"), std::string::npos) << answer;
      EXPECT_NE(HeadOf(answer).find(c.Error), std::string::npos) << answer;
      EXPECT_EQ(AfterHead(answer), "");
    }
    // Checked after each case, which is what shows that an update is all or nothing. Several cases
    // put a valid change first, such as name="x" on project 101, and the bad element second; the
    // valid change must not remain.
    EXPECT_EQ(EventXml("101"), before101);
    EXPECT_EQ(EventXml("102"), before102);
    EXPECT_EQ(Service->Store().Objects("qn:lot").size(), lotsBefore);
  }
}

TEST_F(LocalServiceState, AnEditLockHeldByOneUserRefusesAnothersUpdate) {
  TClientSession buyer = Buyer();
  TClientSession bidder = Bidder();
  // Sends one lock request for project 101, whose number goes into applicationid. The types used
  // are "grant" to take the lock, "check" to ask about it, "unlock" to give it back and "force" to
  // take it from its holder.
  const auto lock = [](TClientSession& session, const char* type) {
    return session.Ask("<qn:userlock " + Qn + " requesttype=\"" + type +
                       "\" userlocktypeid=\"0\" applicationid=\"101\"  sessionid=\"\" />");
  };
  EXPECT_EQ(lock(bidder, "grant").GetAttribute("success"), "true");
  // A refused grant is a normal answer with success="false", not an error, and it tells who holds
  // the lock. The client needs the user's id and name to say so.
  const TXMLNode refused = lock(buyer, "grant");
  EXPECT_EQ(refused.GetAttribute("success"), "false");
  EXPECT_EQ(refused.GetAttribute("userid"), "43");
  EXPECT_EQ(refused.GetAttribute("firstname") + " " + refused.GetAttribute("lastname"), "Bea Bidder");
  EXPECT_EQ(lock(bidder, "grant").GetAttribute("userid"), "43") << "the same user elsewhere holds it too";
  EXPECT_EQ(lock(bidder, "check").GetAttribute("success"), "true");
  EXPECT_EQ(lock(buyer, "check").GetAttribute("success"), "false");
  // Someone who does not hold the lock cannot release it. The updates just below are still refused
  // for the buyer, which shows that this attempt left the lock in place.
  EXPECT_EQ(lock(buyer, "unlock").GetAttribute("success"), "false");

  // The lock covers the project and what is inside it.
  EXPECT_NE(HeadOf(buyer.Update("<qn:lot internallotid=\"1\" name=\"Mine\"/>")).find("currently editing"), std::string::npos);
  EXPECT_NE(HeadOf(buyer.Update("<qn:event internaleventid=\"101\" name=\"Mine\"/>")).find("currently editing"),
            std::string::npos);
  // Project 102 has no lock, so the same buyer can change it while 101 is locked. The lock works
  // per project, not per user or for the whole service.
  EXPECT_EQ(HeadOf(buyer.Update("<qn:event internaleventid=\"102\" name=\"Free\"/>")).find("error"), std::string::npos);
  EXPECT_EQ(HeadOf(bidder.Update("<qn:lot internallotid=\"1\" name=\"Theirs\"/>")).find("error"), std::string::npos);

  // Taking ownership moves the lock; the first holder's check then fails without a name.
  EXPECT_EQ(lock(buyer, "force").GetAttribute("success"), "true");
  // After the forced change the holder is user 42, so the bidder's check names the buyer.
  EXPECT_EQ(lock(bidder, "check").GetAttribute("userid"), "42");
  EXPECT_EQ(HeadOf(buyer.Update("<qn:lot internallotid=\"1\" name=\"Mine\"/>")).find("error"), std::string::npos);
  EXPECT_EQ(lock(buyer, "unlock").GetAttribute("success"), "true");
  EXPECT_EQ(lock(bidder, "check").GetAttribute("success"), "false");
  // Nobody holds the lock after the unlock, so the failed check has no user to name. The update
  // that follows succeeds all the same: a lock keeps others out, but holding one is not required
  // for saving.
  EXPECT_FALSE(lock(bidder, "check").HasAttribute("userid"));
  EXPECT_EQ(HeadOf(bidder.Update("<qn:lot internallotid=\"1\" name=\"Theirs again\"/>")).find("error"), std::string::npos);
}

// A supplier's user whom the supplier database keeps (not the user administration) signs in as
// themselves too.
TEST_F(LocalServiceState, BidderAndBuyerSignInWithTheirOwnIdentityAndRole) {
  struct TCase {
    std::string User;
    std::string Password;
    std::string UserId;
    std::string UserType;
    std::string Role;
    std::string Company;
  } cases[] = {
      {"tester", "secret", "42", "0", "1", "420"},
      {"bidder", "bidder", "43", "1", "2", "430"},
      {"lbrandt", "rhein", "641", "1", "15", "9206"},
      {"aquist", "approve", "46", "0", "1", "420"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.User);
    TClientSession session(*Service, c.User, c.Password);
    // The request leaves userid empty, so the identity in the answer can come only from the
    // credentials the session sends. rootuserid has to be the same user, and the company and role
    // are the sample's for that user.
    const TXMLNode connection = session.Ask("<qn:connection " + Qn + " name=\"Local\" userid=\"\" received=\"false\"/>");
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection.GetAttribute("name"), "Local");
    EXPECT_EQ(connection.GetAttribute("userid"), c.UserId);
    EXPECT_EQ(connection.GetAttribute("rootuserid"), c.UserId);
    EXPECT_EQ(connection.GetAttribute("companyid"), c.Company);
    EXPECT_EQ(connection.GetAttribute("permissionusertypeid"), c.UserType);
    EXPECT_EQ(connection.GetAttribute("permissionroleid"), c.Role);
    // Names an object but neither a module nor a user. The answer is then for the signed-in user
    // with the general role, which the next test separates from the roles per object.
    const TXMLNode permissions = session.Ask("<qn:permissions " + Qn + " objectid=\"101\"/>");
    EXPECT_EQ(permissions.GetAttribute("userid"), c.UserId);
    EXPECT_EQ(permissions.GetAttribute("permissionroleid"), c.Role);
  }
}

// Rights are asked per module and object; each answer is for the one asked, with the role the
// sample gives the user there. The administrator keeps its role on every object.
TEST_F(LocalServiceState, PermissionsAnswerForTheModuleAndObjectAskedWithTheUsersRoleThere) {
  // Puts a login for user 501 straight into the store, without a request. This test needs a user
  // whose role differs from one object to the next, which the table below spells out for "nora".
  Service->Store().PutLogin({"nora", "north", "501"}, true);
  struct TLogin {
    const char* User;
    const char* Password;
    const char* UserId;
  };
  const TLogin tester{"tester", "secret", "42"}, bidder{"bidder", "bidder", "43"}, nora{"nora", "north", "501"},
      lbrandt{"lbrandt", "rhein", "641"};
  // One row per user, module and object. Rows for the same user belong together: nora has role 15
  // on object 7, role 7 in projects 610 and 630, role 11 on object 7001 and none on project 101,
  // so a single role per user could not satisfy the table.
  struct TCase {
    TLogin Login;
    const char* Module;
    const char* Object;
    const char* Role;  // "": no role on the object
  } cases[] = {
      {tester, "0", "7", "1"},
      {tester, "1", "630", "1"},  // a bidder there, but the subdomain's administrator
      {tester, "3", "7001", "1"},
      {tester, "1", "102", "1"},  // no attendee there
      {bidder, "0", "7", "2"},
      {bidder, "1", "101", "2"},
      {bidder, "1", "610", ""},  // not an attendee
      {bidder, "2", "5", "9"},   // the survey's respondent
      {nora, "2", "5", ""},
      {nora, "0", "7", "15"},
      {nora, "1", "610", "7"},
      {nora, "1", "630", "7"},
      {nora, "1", "101", ""},
      {nora, "3", "7001", "11"},
      {nora, "3", "7002", ""},
      {nora, "4", "8001", ""},
      {lbrandt, "4", "8002", "13"},
      {lbrandt, "4", "8001", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Login.User) + " module " + c.Module + " object " + c.Object);
    TClientSession session(*Service, c.Login.User, c.Login.Password);
    const std::string userId = c.Login.UserId;
    const TXMLNode answer = session.Ask("<qn:permissions " + Qn + " permissionmoduleid=\"" + c.Module + "\" objectid=\"" +
                                        c.Object + "\" userid=\"" + userId + "\" />");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer.NodeName(), "qn:permissions");
    EXPECT_EQ(answer.GetAttribute("permissionmoduleid"), c.Module);
    EXPECT_EQ(answer.GetAttribute("objectid"), c.Object);
    EXPECT_EQ(answer.GetAttribute("userid"), userId);
    // A user without a role on the object still gets a complete answer with the module, object and
    // user asked for, and an empty role. It is not an error; the assertion on the answer above
    // applies to those rows too.
    EXPECT_EQ(answer.GetAttribute("permissionroleid"), c.Role);
  }
  // What cannot name a module and object is refused.
  TClientSession buyer = Buyer();
  // Module 9 is not accepted, and in the second request the object is a piece of text and not a
  // number. Both get an error head, unlike the empty role of a user who merely has no rights.
  EXPECT_NE(HeadOf(buyer.Send("<qn:permissions " + Qn + " permissionmoduleid=\"9\" objectid=\"1\"/>")).find("error=\"true\""),
            std::string::npos);
  EXPECT_NE(HeadOf(buyer.Send("<qn:permissions " + Qn + " permissionmoduleid=\"1\" objectid=\"1 or 1\"/>")).find("error=\"true\""),
            std::string::npos);
}

TEST_F(LocalServiceState, AnUploadComesBackOnTheDownloadPathAfterARestart) {
  const std::string name = "3F2504E0-4F89-11D3-9A0C-0305E82C3301.xlsx";
  std::string content(70000, '\0');
  // The pattern passes through every byte value, since 7 has no factor in common with 256: it
  // starts 3, 10, 17 and reaches 0 at index 219. Text handling that stops at a zero byte or
  // changes line ends would spoil the content.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 7 + 3) % 256);
  const std::string boundary = "----------121524103045123";
  THttpClient client;
  THttpRequest upload;
  upload.Method = THttpMethod::hmPost;
  upload.Url = Service->BaseUrl() + LocalServiceUploadPath;
  // The file name is sent with a folder in front, as a client might give it. The download below
  // asks for the bare name, so the service has to store the upload under the last part of the
  // path.
  upload.Body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"/tmp/x/" + name +
                "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n--" + boundary + "--\r\n";
  upload.Headers = {"Content-Type: multipart/form-data; boundary=" + boundary};
  ASSERT_EQ(client.Perform(upload).Status, 200);

  Restart();
  THttpRequest download;
  download.Url = Service->BaseUrl() + LocalServiceDownloadPath + "?file=" + name;
  THttpResponse response = client.Perform(download);
  EXPECT_EQ(response.Status, 200);
  // Compares inside EXPECT_TRUE and prints only the size, so a failure does not write 70000 binary
  // bytes into the test output.
  EXPECT_TRUE(response.Body == content) << response.Body.size();

  // An unknown name, a percent-encoded path that climbs out of the folder and an empty name all
  // get the same 404.
  for (const std::string& missing : {std::string("nothing.txt"), std::string("..%2F..%2Fetc%2Fpasswd"), std::string()}) {
    download.Url = Service->BaseUrl() + LocalServiceDownloadPath + "?file=" + missing;
    EXPECT_EQ(client.Perform(download).Status, 404) << missing;
  }
}

// Many sessions at once: every update is kept, every new object gets an id of its own.
TEST_F(LocalServiceState, ConcurrentSessionsLoseNoUpdate) {
  constexpr int Sessions = 8;
  constexpr int Rounds = 15;
  // Taken before the threads start. With 8 sessions and 15 rounds, exactly 120 lots have to be
  // added to this number.
  const size_t lotsBefore = Service->Store().Objects("qn:lot").size();
  // The threads only count their failures, and the expectation is made once they have finished.
  // The counter is atomic because up to eight threads may raise it at the same time.
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int s = 0; s < Sessions; ++s) {
    threads.emplace_back([&, s] {
      // Even numbers sign in as the buyer and odd ones as the bidder. The session is created
      // inside the thread, so each thread has its own HTTP client and only the service is shared.
      TClientSession session = s % 2 ? Bidder() : Buyer();
      for (int r = 0; r < Rounds; ++r) {
        // Unique for each session and round, for example "s3r7". It serves as the new lot's client
        // key and as its name, which is how the created lots are told apart afterwards.
        const std::string mark = "s" + std::to_string(s) + "r" + std::to_string(r);
        // All sessions change the same project, but each writes an attribute of its own, s0 to s7.
        // If two updates read the same state and the later one overwrote the earlier, some
        // session's attribute would be missing or would show an older round.
        if (HeadOf(session.Update("<qn:event internaleventid=\"102\" s" + std::to_string(s) + "=\"" +
                                  std::to_string(r) + "\"/>"))
                .find("error") != std::string::npos)
          ++failures;
        if (session.DataObject("updatedataobject", "<qn:lot " + Qn + " internallotid=\"" + mark + "\" name=\"" + mark +
                                                       "\"/>")
                .empty())
          ++failures;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);

  const TXMLNode event = LoadDataXml(EventXml("102"));
  // The rounds run from 0 to 14 and each session sends its own in order, so the last value of
  // every attribute must be 14.
  for (int s = 0; s < Sessions; ++s) EXPECT_EQ(event.GetAttribute("s" + std::to_string(s)), std::to_string(Rounds - 1));
  const std::vector<TStoreKey> lots = Service->Store().Objects("qn:lot");
  EXPECT_EQ(lots.size(), lotsBefore + Sessions * Rounds);
  std::set<std::string> names;
  // The optional is dereferenced directly because the keys have just been listed and no thread is
  // left that could delete a lot. The comparison of sizes below needs all names to differ, the
  // sample's lots included.
  for (const TStoreKey& lot : lots) names.insert(LoadDataXml(*Service->Store().ObjectXml(lot)).GetAttribute("name"));
  EXPECT_EQ(names.size(), lots.size()) << "one object per create";
}

TEST_F(LocalServiceState, TheLibrariesAnswerEachUsersRightsAndRefuseWhatTheyLack) {
  TClientSession buyer = Buyer();
  TClientSession bidder = Bidder();
  const TXMLNode terms = buyer.Node("qn:librarydocumentfolder", "librarydocumentfolderid=\"103\"");
  ASSERT_TRUE(terms);
  EXPECT_EQ(terms.GetAttribute("received"), "true");
  EXPECT_EQ(terms.GetAttribute("userpermissions"), "63");
  // Searches for the attribute name with a dot after it, the form that carries a mask per user.
  // The answer may contain only the plain userpermissions, the mask worked out for the user who
  // asks.
  EXPECT_EQ(terms.Xml().find("userpermissions."), std::string::npos) << "the per-user masks stay in the store";
  const TXMLNode datasheets = bidder.Node("qn:librarydocumentfolder", "librarydocumentfolderid=\"101\"");
  ASSERT_TRUE(datasheets);
  EXPECT_EQ(datasheets.GetAttribute("userpermissions"), "7");
  EXPECT_TRUE(datasheets.FirstChild()) << "its children are listed";
  // A document the user may not see can stand in the folder's list with the mask 0. Asking for
  // that document by its own key gives nothing, as the check after the loop shows.
  for (TXMLNode child = datasheets.FirstChild(); child; child = child.NextSibling())
    if (child.GetAttribute("librarydocumentid") == "1002") EXPECT_EQ(child.GetAttribute("userpermissions"), "0");
  EXPECT_FALSE(bidder.Node("qn:librarydocument", "librarydocumentid=\"1002\"")) << "hidden from this user";

  // A delete without the right, and a mask the client sends, change nothing.
  const std::string link = "<qn:librarydocument " + Qn + " librarydocumentid=\"1004\" isdeleted=\"1\"/>";
  EXPECT_NE(HeadOf(bidder.Update(link)).find("error=\"true\""), std::string::npos);
  EXPECT_TRUE(Service->Store().HasObject({"qn:librarydocument", "1004"}));
  // The bidder tries to raise its own mask by sending userpermissions. The update is refused, and
  // reading the document again still gives the mask 1.
  const std::string grab = "<qn:librarydocument " + Qn + " librarydocumentid=\"1005\" userpermissions=\"63\"/>";
  EXPECT_NE(HeadOf(bidder.Update(grab)).find("error=\"true\""), std::string::npos) << "Visible only: no change";
  EXPECT_EQ(bidder.Node("qn:librarydocument", "librarydocumentid=\"1005\"").GetAttribute("userpermissions"), "1");

  // A folder cannot move into its own subfolder; a link cannot point at a link.
  const size_t documents = Service->Store().Objects("qn:librarydocument").size();
  // Folder 102 lies inside 101, so this move would close a circle and cut both off from the root.
  // The last check of the test makes sure that the stored folder 101 has not received a parent.
  const std::string intoItself = "<qn:updatelibrarydocuments " + Qn + "><qn:librarydocumentfolder "
                                 "librarydocumentfolderid=\"101\" parentfolderid=\"102\"/></qn:updatelibrarydocuments>";
  EXPECT_NE(HeadOf(buyer.Update(intoItself)).find("error=\"true\""), std::string::npos);
  // Document 1004 is itself a link, so it cannot be the target of another. The count of documents
  // taken above shows that no half-made link was stored.
  const std::string linkOfLink = "<qn:updatelibrarydocuments " + Qn + "><qn:librarydocument linkdocumentid=\"1004\" "
                                 "librarydocumentfolderid=\"101\" name=\"x\"/></qn:updatelibrarydocuments>";
  EXPECT_NE(HeadOf(buyer.Update(linkOfLink)).find("error=\"true\""), std::string::npos);
  EXPECT_EQ(Service->Store().Objects("qn:librarydocument").size(), documents) << "nothing was added";
  EXPECT_EQ(Service->Store().ObjectXml({"qn:librarydocumentfolder", "101"}).value_or("").find("parentfolderid"),
            std::string::npos);
}

TEST_F(LocalServiceState, TheAttendeesPageGetsTheEventPackageAndDirectoryUsers) {
  TClientSession buyer = Buyer();
  // The steel project's survey: its owner and the bidder who answers it.
  const TXMLNode package = buyer.Ask("<qn:eventpackage " + Qn + " internaleventid=\"101\"/>");
  ASSERT_TRUE(package);
  EXPECT_EQ(package.GetAttribute("internaleventid"), "101");
  EXPECT_EQ(package.SelectSingleNode("qn:questionnaires/qn:questionnaire/qn:questionnaireattendee[@eventattendeeid = "
                                     "'500']").GetAttribute("questionnaireattendeetypeid"),
            "0");
  EXPECT_TRUE(package.SelectSingleNode("qn:questionnaires/qn:questionnaire/qn:questionnaireattendee[@eventattendeeid = "
                                       "'501']"));
  // An unknown project, a value whose quotes break the request's own XML, and an empty number.
  // None of them yields a payload.
  for (const char* id : {"999", "1\" or \"1", ""})
    EXPECT_FALSE(buyer.Ask("<qn:eventpackage " + Qn + " internaleventid=\"" + std::string(id) + "\"/>")) << id;

  // A user of the supplier database has the supplier role; a stored user is the store's.
  const TXMLNode supplier = buyer.Node("qn:user", "userid=\"601\"");
  ASSERT_TRUE(supplier);
  EXPECT_EQ(supplier.GetAttribute("lastname"), "Keller");
  EXPECT_EQ(supplier.SelectSingleNode("qn:permissions").GetAttribute("permissionroleid"), "15");
  const TXMLNode tess = buyer.Node("qn:user", "userid=\"42\"");
  ASSERT_TRUE(tess);
  EXPECT_EQ(tess.SelectSingleNode("qn:permissions").GetAttribute("permissionroleid"), "1");
}

// The survey wizard's project attendees come with their users; the main window's properties
// update changes a survey's dates and name and keeps its questions; refusals change nothing.
TEST_F(LocalServiceState, SurveyPropertiesAndTheProjectsAttendeesWithUsers) {
  TClientSession buyer = Buyer();
  const TXMLNode attendees = buyer.Ask("<qn:attendees " + Qn + " internaleventid=\"101\" includeusers=\"true\"/>");
  ASSERT_TRUE(attendees);
  EnsureQnSelection(attendees);
  EXPECT_EQ(attendees.SelectNodes("qn:attendee").Length(), 4);
  EXPECT_EQ(GetNodeText(attendees, "qn:attendee[@eventattendeeid = '501']/qn:user/qn:permissions/@permissionroleid"),
            "2");
  // The same request without includeusers. The attendees come back as before but without a user
  // inside, so the larger answer is given only on demand.
  const TXMLNode bare = buyer.Ask("<qn:attendees " + Qn + " internaleventid=\"101\"/>");
  ASSERT_TRUE(bare);
  EnsureQnSelection(bare);
  EXPECT_FALSE(bare.SelectSingleNode("qn:attendee/qn:user"));
  EXPECT_FALSE(buyer.Ask("<qn:attendees " + Qn + " internaleventid=\"1' or '1\"/>"));

  // Sends one properties update and returns the head of the answer, since these checks need to
  // know only whether the service refused. The outcome is then read back with getquestionnaire.
  const auto properties = [&](const std::string& attributes) {
    return HeadOf(buyer.Update("<qn:questionnaireproperties " + Qn + " " + attributes + "/>"));
  };
  EXPECT_EQ(properties("eventquestionnaireid=\"6\" name=\"Site safety 2027\" duedatetime=\"2027-03-01T16:00:00\" "
                       "evaluatorduedatetime=\"2027-03-08T16:00:00\" forceevaluatorduedatetime=\"1\" "
                       "internaleventid=\"101\"")
                .find("error=\"true\""),
            std::string::npos);
  const TXMLNode survey = buyer.Ask("<qn:getquestionnaire " + Qn + " eventquestionnaireid=\"6\"/>");
  ASSERT_TRUE(survey);
  EXPECT_EQ(survey.GetAttribute("name"), "Site safety 2027");
  EXPECT_EQ(survey.GetAttribute("duedatetime"), "2027-03-01T16:00:00");
  EXPECT_EQ(survey.GetAttribute("forceevaluatorduedatetime"), "1");
  // The survey's questions are in a namespace of their own, so the eq prefix must be bound on this
  // node before the paths below can select anything.
  EnsureSelectionNamespace(survey, "eq", "xmlns:eq=\"quarnel-questionnaire-1.0\"");
  // The name is held twice, on the outer element and on the questionnaire inside it. Both must
  // change, while the sections are not part of the update and must still be there.
  EXPECT_EQ(GetNodeText(survey, "eq:questionnaire/@name"), "Site safety 2027");
  EXPECT_TRUE(survey.SelectSingleNode("eq:questionnaire/eq:sections/eq:section")) << "the questions stay";
  // The project's list follows.
  const TXMLNode package = buyer.Ask("<qn:eventpackage " + Qn + " internaleventid=\"101\"/>");
  EXPECT_EQ(GetNodeText(package, "qn:questionnaires/qn:questionnaire[@eventquestionnaireid = '6']/@name"),
            "Site safety 2027");
  // A survey that does not exist and an empty name are refused. The name read afterwards is still
  // the one from the accepted update.
  for (const char* refused : {"eventquestionnaireid=\"99\" name=\"x\"", "eventquestionnaireid=\"6\" name=\"\""})
    EXPECT_NE(properties(refused).find("error=\"true\""), std::string::npos) << refused;
  EXPECT_EQ(buyer.Ask("<qn:getquestionnaire " + Qn + " eventquestionnaireid=\"6\"/>").GetAttribute("name"),
            "Site safety 2027");
}

// The wizard's road: the template names the creator's company as sponsor; a finished new project
// is listed with the current projects (once, also after an edit) and comes back whole, marked
// received; the supplier database's users carry the role that lets them be invited.
TEST_F(LocalServiceState, AProjectFromTheWizardIsListedWithTheCurrentProjects) {
  TClientSession buyer = Buyer();
  // The draft comes filled in by the service. Company 420 is the company of the user who signed
  // in, so the sponsor follows from the session and not from anything in the request.
  const TXMLNode draft = buyer.Ask("<qn:newevent " + Qn + "/>");
  ASSERT_TRUE(draft);
  EXPECT_EQ(draft.GetAttribute("buyercompanyid"), "420");
  EXPECT_EQ(draft.GetAttribute("buyershortname"), "Buyer Ltd");
  EXPECT_EQ(draft.GetAttribute("buyerlongname"), "Buyer Ltd");

  draft.SetAttribute("name", "Copper tender");
  const std::string answer = buyer.Update(draft.Xml());
  // The payload's root is only an element around the stored project, so its first child is taken.
  // The project's final number is known from here on; it replaced whatever key the draft had.
  const TXMLNode stored = LoadDataXml(AfterHead(answer)).SelectSingleNode("*");
  ASSERT_TRUE(stored) << answer;
  const std::string id = stored.GetAttribute("internaleventid");
  ASSERT_FALSE(id.empty());
  // Asks the service again on every call, so the count shows the list as it is at that moment. It
  // must be 1 after the create and still 1 after the edit.
  const auto listed = [&] {
    return buyer.Node("qn:currentevents", "").SelectNodes("qn:event[@internaleventid = '" + id + "']").Length();
  };
  EXPECT_EQ(listed(), 1);
  EXPECT_EQ(Service->Store().ParentOf({"qn:event", id})->Element, "qn:currentevents");

  const TXMLNode project = buyer.Node("qn:event", "internaleventid=\"" + id + "\"");
  EXPECT_EQ(project.GetAttribute("received"), "true");
  EXPECT_EQ(project.GetAttribute("name"), "Copper tender");
  // Sends the project back whole, as it was read. It now has the service's number, so the service
  // has to recognise it as the stored project instead of adding a second one to the list.
  project.SetAttribute("name", "Copper tender, second round");
  buyer.Update(project.Xml());
  EXPECT_EQ(listed(), 1);
  EXPECT_EQ(buyer.Node("qn:currentevents", "").SelectSingleNode("qn:event[@internaleventid = '" + id + "']").GetAttribute("name"),
            "Copper tender, second round");

  const TXMLNode company = buyer.Node("qn:company", "companyid=\"9201\"");
  ASSERT_TRUE(company);
  const TXMLNodeList users = company.SelectNodes(".//qn:user");
  // An exact count comes first, so that the loop over the users cannot pass by having nothing to
  // look at.
  ASSERT_EQ(users.Length(), 2);
  for (const TXMLNode& user : users)
    EXPECT_EQ(user.SelectSingleNode("qn:permissions").GetAttribute("permissionroleid"), "15") << user.GetAttribute("userid");
}


// A project's update that names a lot of another project is refused: neither project changes.
TEST_F(LocalServiceState, AProjectsUpdateDoesNotTakeAnotherProjectsLots) {
  TClientSession buyer = Buyer();
  const std::string before101 = EventXml("101");
  const std::string before620 = EventXml("620");
  // Lot 1 belongs to project 101 but is sent inside a lot group of 620. Accepting it would either
  // move the lot or rename it for both projects. The stored text of both is compared, and the
  // lot's parent as well.
  const std::string answer = buyer.Send(
      "<qn:update " + Qn + "><qn:event internaleventid=\"620\"><qn:lotgroups><qn:lotgroup internallotgroupid=\"6201\">"
      "<qn:lot internallotid=\"1\" name=\"taken\"/></qn:lotgroup></qn:lotgroups></qn:event></qn:update>");
  EXPECT_NE(HeadOf(answer).find("The lot 1 belongs to another project."), std::string::npos) << answer;
  EXPECT_EQ(EventXml("101"), before101);
  EXPECT_EQ(EventXml("620"), before620);
  EXPECT_EQ(Service->Store().ParentOf({"qn:lot", "1"})->Id, "101");
}

// The wizard attaches the bid cell map and the spreadsheet fields of a project it has not saved
// yet: they carry no project key, and the lots they name by the wizard's own ids.
TEST_F(LocalServiceState, ANewProjectsBidCellMapAndFieldsAreKeptByTheProjectAndItsLots) {
  TClientSession buyer = Buyer();
  const TXMLNode draft = buyer.Ask("<qn:newevent " + Qn + "/>");
  ASSERT_TRUE(draft);
  draft.SetAttribute("name", "Zinc tender");
  draft.SetAttribute("allowexcelbids", "1");
  draft.SetAttribute("updatedexcelbidcells", "1");
  // Two keys of the client's own. The cell map below names the second lot first, so a map that was
  // matched by position and not by key would give each lot the other's cell.
  const std::string lot = "{6F3A0C52-1B7E-4A9D-9C1E-5D2B7A8E0F11}", other = "{0B9E4D21-7C3A-4F58-8E6D-2A1C9B7F3E40}";
  // Each piece is parsed inside a small root element that binds the qn prefix, because the pieces
  // do not declare it themselves. Its first child is then copied with everything below it into the
  // draft, so the project is sent in one update.
  for (const std::string& child : std::vector<std::string>{
           "<qn:lotgroups><qn:lotgroup internallotgroupid=\"{G}\" name=\"Zinc\"><qn:lot internallotid=\"" + lot +
            "\" lotid=\"1\" lottypeid=\"1\" name=\"Ingots\"/><qn:lot internallotid=\"" + other +
            "\" lotid=\"2\" lottypeid=\"1\" name=\"Sheet\"/></qn:lotgroup></qn:lotgroups>",
        "<qn:excelbidcells><qn:excelbidcell internallotid=\"" + other + "\" worksheet=\"Bids\" cell=\"C5\"/>"
            "<qn:excelbidcell internallotid=\"" + lot + "\" worksheet=\"Bids\" cell=\"C4\"/></qn:excelbidcells>",
        "<qn:eventexcelbidfields internaleventid=\"-1\"><qn:eventexcelbidfield eventexcelbidfieldid=\"{F}\" "
            "internaleventid=\"-1\" fieldname=\"Lead time\" valueworksheet=\"Bids\" valuestartcell=\"D4\" sortorder=\"1\"/>"
            "</qn:eventexcelbidfields>"})
    draft.AppendChild(LoadXML("<root " + Qn + ">" + child + "</root>").FirstChild().CloneNode(true));
  const TXMLNode stored = LoadDataXml(AfterHead(buyer.Update(draft.Xml()))).SelectSingleNode("*");
  ASSERT_TRUE(stored);
  const std::string id = stored.GetAttribute("internaleventid");
  ASSERT_TRUE(IsIntegerText(id));
  const TXMLNode project = buyer.Node("qn:event", "internaleventid=\"" + id + "\"");
  EnsureQnSelection(project);
  // Finds a lot's number by name. The client's keys have been exchanged by then, and the name is
  // the only thing the test still knows about each lot.
  const auto lotId = [&](const char* name) {
    return project.SelectSingleNode(std::string("qn:lotgroups/qn:lotgroup/qn:lot[@name = '") + name + "']")
        .GetAttribute("internallotid");
  };
  ASSERT_TRUE(IsIntegerText(lotId("Ingots")));

  const TXMLNode map = buyer.Ask("<qn:excelbidcells " + Qn + " internaleventid=\"" + id + "\"/>");
  ASSERT_TRUE(map);
  EnsureQnSelection(map);
  std::vector<std::string> cells;
  for (const TXMLNode& cell : map.SelectNodes("qn:excelbidcell"))
    cells.push_back(cell.GetAttribute("internallotid") + " " + cell.GetAttribute("worksheet") + "!" + cell.GetAttribute("cell"));
  // The order is the one in which the map was sent, Sheet with C5 before Ingots with C4. Each
  // entry must carry the lot's new number in place of the key in braces.
  EXPECT_EQ(cells, (std::vector<std::string>{lotId("Sheet") + " Bids!C5", lotId("Ingots") + " Bids!C4"}));

  // The fields were sent with the project number -1, as the project had none yet. They must be
  // found under the new number and must carry it themselves.
  const TXMLNode fields =
      LoadXML(buyer.DataObject("requestdataobject", "<qn:eventexcelbidfields " + Qn + " internaleventid=\"" + id + "\"/>"));
  EnsureQnSelection(fields);
  ASSERT_EQ(fields.SelectNodes("qn:eventexcelbidfield").Length(), 1);
  EXPECT_EQ(fields.SelectSingleNode("qn:eventexcelbidfield").GetAttribute("fieldname"), "Lead time");
  EXPECT_EQ(fields.SelectSingleNode("qn:eventexcelbidfield").GetAttribute("internaleventid"), id);
}
TEST_F(LocalServiceState, PermissionRolesAnswerTheSubdomainTheRequestNames) {
  TClientSession buyer = Buyer();
  // The session's subdomain, and the subdomain information's own name, have the stored roles.
  for (const char* name : {"sample", "SAMPLE", ""}) {
    const TXMLNode roles = buyer.Ask("<qn:permissionroles " + Qn + " subdomain=\"" + name + "\"/>");
    ASSERT_TRUE(roles) << name;
    EXPECT_GT(roles.SelectNodes("qn:permissionrole").Length(), 2) << name;
  }
  // Another subdomain has none here.
  const TXMLNode other = buyer.Ask("<qn:permissionroles " + Qn + " subdomain=\"elsewhere\"/>");
  ASSERT_TRUE(other);
  EXPECT_EQ(other.SelectNodes("qn:permissionrole").Length(), 0);
  EXPECT_EQ(other.GetAttribute("subdomain"), "elsewhere");
}

TEST_F(LocalServiceState, ASavedUserJoinsItsCompanyWithoutItsPasswordForTheNextSession) {
  // The user is sent without a userid, so the service creates it and gives the number. The two
  // password attributes are sent on purpose, to check that they do not come back in the company's
  // entry.
  const std::string answer = Buyer().Update(
      "<qn:user " + Qn + " companyid=\"9206\" firstname=\"Nina\" lastname=\"Newcomer\" username=\"nnewcomer\" "
      "permissionusertypeid=\"1\" password=\"Harbor4101\" temporarypassword=\"Harbor4101\">"
      "<qn:permissions permissionroleid=\"2\" modified=\"true\"/></qn:user>");
  const TXMLNode saved = LoadDataXml(AfterHead(answer)).SelectSingleNode("qn:user");
  ASSERT_TRUE(saved) << answer;
  const std::string id = saved.GetAttribute("userid");
  EXPECT_TRUE(IsIntegerText(id)) << id;
  // A second session sees the user in its company's entry, rights kept, password not.
  const TXMLNode company = Bidder().Node("qn:company", "companyid=\"9206\"");
  ASSERT_TRUE(company);
  const TXMLNode user = company.SelectSingleNode("qn:users/qn:user[@userid = '" + id + "']");
  ASSERT_TRUE(user) << company.Xml();
  EXPECT_EQ(user.GetAttribute("username"), "nnewcomer");
  EXPECT_FALSE(user.HasAttribute("password"));
  EXPECT_FALSE(user.HasAttribute("temporarypassword"));
  EXPECT_EQ(user.SelectSingleNode("qn:permissions").GetAttribute("permissionroleid"), "2");
  // The company had one user before, so two shows that the new one was added to the list and did
  // not replace it.
  EXPECT_EQ(company.SelectNodes("qn:users/qn:user").Length(), 2) << "Lena Brandt stays";
}

// A company import batch: new companies filed in the folder with their users, a user whose
// address another user has answered as a duplicate unless allowed, the next session sees them; a
// batch with a bad value is refused and changes nothing.
TEST_F(LocalServiceState, AnImportBatchCreatesCompaniesAndAnswersDuplicatesPerUser) {
  // Builds a batch with one company and two users, all with client keys in braces. Only the folder
  // and the second user's address and permission to be a duplicate vary, so each call differs from
  // the others in the value under test.
  const auto batch = [](const std::string& folder, const std::string& email, const std::string& allow) {
    return "<qn:importcompanies " + Qn + " importintocategoryid=\"" + folder +
           "\"><qn:importcompany companyid=\"{T1}\" name=\"Baltic Castings\" permissionusertypeid=\"1\" "
           "isenabled=\"1\"><qn:users companyid=\"{T1}\"><qn:user userid=\"{U1}\" companyid=\"{T1}\" firstname=\"Eva\" "
           "lastname=\"Lind\" email=\"eva@baltic.example\" allowduplicates=\"0\"><qn:permissions objectid=\"7\" "
           "permissionroleid=\"15\"/></qn:user><qn:user userid=\"{U2}\" companyid=\"{T1}\" firstname=\"Jonas\" "
           "lastname=\"Keller\" email=\"" + email + "\" allowduplicates=\"" + allow +
           "\"/></qn:users></qn:importcompany></qn:importcompanies>";
  };
  TClientSession buyer = Buyer();
  // The imported companies are kept in this file of the store. Comparing its whole text after the
  // refused batches shows that nothing of them was written, not even the first user, who was
  // valid.
  const std::string directoryBefore = Service->Store().File("suppliers/companydirectory.xml").value_or("");
  // One bad value at a time: a folder 99 with an acceptable address, then an existing folder with
  // a text that is no address.
  for (const auto& [folder, email] : {std::pair<std::string, std::string>{"99", "j@x.example"},
                                      {"1", "not an address"}}) {
    const std::string answer = buyer.Send("<qn:updatedataobject " + Qn + " parsertype=\"1\"><![CDATA[" +
                                          Pack(batch(folder, email, "0")) + "]]></qn:updatedataobject>");
    EXPECT_NE(HeadOf(answer).find("error=\"true\""), std::string::npos) << folder << " " << email;
  }
  // A profile review covers profile answers sent with the company.
  const std::string strayReview = "<qn:importcompanies " + Qn + " importintocategoryid=\"1\"><qn:importcompany "
                                  "companyid=\"{T9}\" name=\"Stray Review\" permissionusertypeid=\"1\" isenabled=\"1\">"
                                  "<qn:schemainstancereview schemainstancereviewid=\"{R1}\" schemainstanceid=\"{S1}\" "
                                  "revisionid=\"1\"/></qn:importcompany></qn:importcompanies>";
  EXPECT_NE(HeadOf(buyer.Send("<qn:updatedataobject " + Qn + " parsertype=\"1\"><![CDATA[" + Pack(strayReview) +
                              "]]></qn:updatedataobject>"))
                .find("error=\"true\""),
            std::string::npos);
  EXPECT_EQ(Service->Store().File("suppliers/companydirectory.xml").value_or(""), directoryBefore);

  // The address differs from the stored one only in its capitals and is still recognised as the
  // one of user 601.
  const TXMLNode answer = LoadXML(buyer.DataObject("updatedataobject", batch("1", "J.Keller@nordwerk.example", "0")));
  ASSERT_TRUE(answer);
  EnsureQnSelection(answer);
  const TXMLNode company = answer.SelectSingleNode("qn:importcompany");
  // The batch counts as successful even though one of its users was held back. The duplicate is
  // reported on that user alone, with the number of the user who has the address, and the other
  // user is created normally.
  EXPECT_EQ(company.GetAttribute("successful"), "1");
  const std::string companyId = company.GetAttribute("companyid");
  EXPECT_TRUE(IsIntegerText(companyId)) << companyId;
  const TXMLNode eva = company.SelectSingleNode("qn:users/qn:user[@firstname = 'Eva']");
  const TXMLNode jonas = company.SelectSingleNode("qn:users/qn:user[@firstname = 'Jonas']");
  EXPECT_TRUE(IsIntegerText(eva.GetAttribute("userid")));
  EXPECT_EQ(jonas.GetAttribute("isduplicate"), "1") << "the address is Jonas Keller's of Nordwerk, in any case";
  EXPECT_EQ(jonas.GetAttribute("duplicateuserid"), "601");

  // Sent again allowed, the duplicate is created in the same company.
  const std::string again = "<qn:importcompanies " + Qn + " importintocategoryid=\"1\"><qn:importcompany companyid=\"" +
                            companyId + "\"><qn:users companyid=\"" + companyId +
                            "\"><qn:user userid=\"{U2}\" firstname=\"Jonas\" lastname=\"Keller\" "
                            "email=\"j.keller@nordwerk.example\" allowduplicates=\"1\" isduplicate=\"1\" "
                            "duplicateuserid=\"601\"/></qn:users></qn:importcompany></qn:importcompanies>";
  const TXMLNode second = LoadXML(Buyer().DataObject("updatedataobject", again));
  EnsureQnSelection(second);
  EXPECT_EQ(second.SelectSingleNode("qn:importcompany/qn:users/qn:user").GetAttribute("isduplicate"), "0");

  // The next session: the company in "Steel suppliers" with both users.
  const TXMLNode folder = Bidder().Node("qn:companycategory", "categoryid=\"1\"");
  ASSERT_TRUE(folder);
  EXPECT_TRUE(folder.SelectSingleNode("qn:company[@companyid = '" + companyId + "']")) << folder.Xml();
  const TXMLNode stored = Bidder().Node("qn:company", "companyid=\"" + companyId + "\"");
  ASSERT_TRUE(stored);
  // Both users are in the company: the one created by the first batch and the one allowed
  // afterwards.
  EXPECT_EQ(stored.SelectNodes("qn:users/qn:user").Length(), 2);
}

// A profile an import assigns names only its type; read back it carries the type's name and rules,
// as the company's profile list shows them.
TEST_F(LocalServiceState, AnImportedCompanysProfileIsReadWithItsTypesName) {
  // The profile is sent with its type, schemaid 21, and its states but without a name. The name
  // "Quality" expected below can therefore come only from the type.
  const std::string batch = "<qn:importcompanies " + Qn + " importintocategoryid=\"1\"><qn:importcompany "
                            "companyid=\"{T1}\" name=\"Cedar Packaging\" permissionusertypeid=\"1\" isenabled=\"1\">"
                            "<qn:companyprofiles companyid=\"{T1}\"><qn:companyprofile companyprofileid=\"{P1}\" "
                            "companyid=\"{T1}\" schemaid=\"21\" completionstatusid=\"2\" reviewstatusid=\"0\" "
                            "profilestatusid=\"4\"/></qn:companyprofiles></qn:importcompany></qn:importcompanies>";
  const TXMLNode answer = LoadXML(Buyer().DataObject("updatedataobject", batch));
  ASSERT_TRUE(answer);
  EnsureQnSelection(answer);
  const std::string companyId = answer.SelectSingleNode("qn:importcompany").GetAttribute("companyid");
  ASSERT_TRUE(IsIntegerText(companyId)) << answer.Xml();
  // Company management's read of the company.
  const TXMLNode company =
      LoadDataXml(Buyer().DataObject("requestdataobject", "<qn:company " + Qn + " companyid=\"" + companyId + "\"/>"));
  ASSERT_TRUE(company);
  EnsureQnSelection(company);
  const TXMLNode profile = company.SelectSingleNode("qn:companyprofiles/qn:companyprofile[@schemaid = '21']");
  ASSERT_TRUE(profile) << company.Xml();
  EXPECT_EQ(profile.GetAttribute("name"), "Quality");
  EXPECT_EQ(profile.GetAttribute("completionstatusid"), "2") << "what the import sent stays";
}

// The supplier network: a name search over its 300 companies, one company in full with its users,
// an unknown one refused, and the imported companies: Nordwerk from the sample, then a company
// imported with its network id, which a second session sees.
TEST_F(LocalServiceState, TheSupplierNetworkIsSearchedAndRemembersWhatWasImported) {
  TClientSession buyer = Buyer();
  // Returns nothing when the request was refused, since DataObject then gives an empty text. The
  // prefix is bound only on an answer that exists.
  const auto ask = [&buyer](const std::string& xml) {
    const TXMLNode answer = LoadXML(buyer.DataObject("requestdataobject", xml));
    if (answer) EnsureQnSelection(answer);
    return answer;
  };
  const TXMLNode all = ask("<qn:suppliernetworksearch " + Qn + "><qn:companysearch/></qn:suppliernetworksearch>");
  ASSERT_TRUE(all);
  EXPECT_EQ(all.SelectNodes("qn:companysearch/qn:searchresults/qn:company").Length(), 300u);
  EXPECT_EQ(all.SelectNodes("qn:companysearch/qn:searchresults/qn:company/qn:users").Length(), 0u) << "rows are shallow";
  const TXMLNode found = ask("<qn:suppliernetworksearch " + Qn +
                             "><qn:companysearch><qn:searchclausegroup><qn:companysearchclause companysearchfield=\"0\" "
                             "operator=\"6\" value=\"CASTINGS\"/></qn:searchclausegroup></qn:companysearch>"
                             "</qn:suppliernetworksearch>");
  const TXMLNodeList castings = found.SelectNodes("qn:companysearch/qn:searchresults/qn:company");
  // Makes sure the search found something before its names are checked. The value was sent in
  // capitals and has to match "Castings", so the comparison ignores case.
  ASSERT_GT(castings.Length(), 0u);
  for (const TXMLNode& company : castings) EXPECT_NE(company.GetAttribute("name").find("Castings"), std::string::npos);

  const TXMLNode full = ask("<qn:suppliernetworkcompany " + Qn + "><qn:company companyid=\"77004\"/></qn:suppliernetworkcompany>");
  ASSERT_TRUE(full);
  const TXMLNode company = full.SelectSingleNode("qn:company");
  EXPECT_EQ(company.GetAttribute("received"), "1");
  EXPECT_GT(company.SelectNodes("qn:users/qn:user[@email]").Length(), 0u);
  // A number that no company of the network has, and a text with quotes that could change a path
  // built from it. Both must be answered with an error.
  for (const char* bad : {"88888", "x' or '1'='1"}) {
    const std::string answer = buyer.Send("<qn:requestdataobject " + Qn + " parsertype=\"1\"><![CDATA[" +
                                          Pack("<qn:suppliernetworkcompany " + Qn + "><qn:company companyid=\"" +
                                               std::string(bad) + "\"/></qn:suppliernetworkcompany>") +
                                          "]]></qn:requestdataobject>");
    EXPECT_NE(HeadOf(answer).find("error=\"true\""), std::string::npos) << bad;
  }
  const std::string importedXml = "<qn:suppliernetworkimportedcompanies " + Qn + "/>";
  EXPECT_EQ(ask(importedXml).SelectNodes("qn:companies/qn:company").Length(), 1u) << "Nordwerk came from the network";

  const std::string name = company.GetAttribute("name");
  // The attribute suppliernetworkcompanyid is what ties the new company to the network's 77004.
  // The list of imported companies below names the network's numbers, not the number the new
  // company got here.
  const std::string answer = buyer.DataObject(
      "updatedataobject", "<qn:importcompanies " + Qn + " importintocategoryid=\"2\"><qn:importcompany companyid=\"{T1}\" "
                          "suppliernetworkcompanyid=\"77004\" name=\"" + name + "\" permissionusertypeid=\"1\" "
                          "isenabled=\"1\"/></qn:importcompanies>");
  ASSERT_NE(answer.find("successful=\"1\""), std::string::npos) << answer;
  TClientSession again = Buyer();
  const TXMLNode imported = LoadXML(again.DataObject("requestdataobject", importedXml));
  ASSERT_TRUE(imported);
  EnsureQnSelection(imported);
  EXPECT_TRUE(imported.SelectSingleNode("qn:companies/qn:company[@companyid = '77004']")) << imported.Xml();
  EXPECT_TRUE(imported.SelectSingleNode("qn:companies/qn:company[@companyid = '77001']"));
}

// The library's search by the last reviser's company finds the documents whose current revision
// was made by someone of it; the documents it lists name their reviser in the client's names only.
TEST_F(LocalServiceState, TheLibrarySearchFindsDocumentsByTheirCurrentRevisersCompany) {
  TClientSession buyer = Buyer();
  const TXMLNode found = buyer.Ask("<qn:librarydocumentsearch " + Qn +
                                   " searchdocuments=\"1\" searchcontracts=\"1\" companyname=\"Bids\"/>");
  ASSERT_TRUE(found);
  std::vector<std::string> names;
  // Collects the names and checks on the way that the answer does not contain companyname, the
  // attribute the search itself was made with. Comparing the whole list afterwards also rules out
  // further documents.
  for (const TXMLNode& document : ChildElements(found)) {
    names.push_back(document.GetAttribute("name"));
    EXPECT_FALSE(document.HasAttribute("companyname")) << document.GetAttribute("name");
  }
  EXPECT_EQ(names, std::vector<std::string>{"Valve Datasheet"});
}

namespace {

// The sample Dutch ladder (live event 301, lot "Coils") as written: falling from 560 to 480 in
// steps of 5, three minutes each from 2026-10-01 09:00; the saved bid of 535 closes the window at
// 09:12. The stand-in moves these times to its clock (SetClockTo below follows them).
TDateTime SampleTime(int hour, int minute, int second = 0) { return EncodeDateTime(2026, 10, 1, hour, minute, second, 0); }

// Writes a time the way it stands in the stored attributes, for example 2026-10-01T09:06:00. In
// this format nn means minutes, and the quoted T is copied as it is.
std::string TimeText(TDateTime time) { return FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", time); }

// A submission for attendee 42 of live event 301. The amount is passed as text, so values like
// "479.99" reach the service exactly as written.
std::string ProxyBid(const std::string& amount, const std::string& bidValue = "11") {
  return "<qn:liveeventbidsubmission " + Qn + " liveeventid=\"301\" liveeventattendeeid=\"42\" liveeventbidvalueid=\"" +
         bidValue + "\" bidamount=\"" + amount + "\"/>";
}

}  // namespace

// Adds a clock the test can move. The service compares bids with this clock, so opening and
// closing of the ladder's intervals can be tested without waiting.
class LocalServiceProxyBids : public LocalServiceState {
protected:
  // The base class must have started the service before a clock can be set on it. 09:01 lies in
  // the first interval of the ladder, which runs from 09:00 to 09:03.
  void SetUp() override {
    LocalServiceState::SetUp();
    SetClockTo(SampleTime(9, 1));
  }
  // The clock at a time written in the sample, as the store has moved it.
  void SetClockTo(TDateTime written) {
    // The written time is first moved by the same shift as the stored sample, so tests can speak
    // in the sample's own times. The service keeps a function that reads Now on each call; a later
    // change of Now is enough to move its clock.
    Now = Service->SampleTime(written);
    Service->SetClock([this] { return Now.load(); });
  }
  std::string StoredText(TDateTime written) { return TimeText(Service->SampleTime(written)); }
  TXMLNode Submit(const std::string& amount, const std::string& bidValue = "11") {
    return LoadDataXml(Buyer().DataObject("updatedataobject", ProxyBid(amount, bidValue)));
  }
  // Paper Co's bids in the stored live event.
  std::vector<std::string> PaperCoBids() {
    // Reads the store directly, so that looking at the bids does not itself count as a request
    // that could submit a held one. Each entry has the form amount@time, for example "545@" and
    // the stored time of 09:06.
    const TXMLNode event = LoadDataXml(Service->Store().ObjectXml({"qn:liveevent2", "301"}).value_or(""));
    std::vector<std::string> bids;
    for (const TXMLNode& bid : event.SelectNodes("qn:liveeventbids/qn:liveeventbid"))
      if (bid.GetAttribute("liveeventattendeeid") == "42")
        bids.push_back(bid.GetAttribute("amount") + "@" + bid.GetAttribute("biddatetime"));
    return bids;
  }
  // A poll of the Dutch project's live-event node.
  TXMLNode Poll(TClientSession& session) {
    return session.Ask("<qn:eventrequest " + Qn + " internaleventid=\"620\" revision=\"-1\" type=\"qn:liveevent2\"/>");
  }

  // Atomic because the service reads it through the clock function, possibly from its own threads,
  // while the test assigns to it.
  std::atomic<TDateTime> Now{0};
};

TEST_F(LocalServiceProxyBids, ASubmissionIsHeldStoredAtOnceOrRefusedByTheLadder) {
  const std::string held = "The bid has been saved and will be submitted when its interval opens.";
  const std::string closed = "This bid cannot be submitted because the bid window has already closed.";
  struct TCase {
    const char* Name;
    TDateTime Clock;
    const char* Amount;
    const char* Accepted;
    std::string Message;
    size_t StoredBids;
  };
  // A price opens with its 5-wide interval counted down from 560. 557.5 lies in the first, open
  // from 09:00; 545 ends the third, open from 09:06; 530 ends the sixth, which would open at
  // 09:15. The saved bid closes the window at 09:12, so 530 can never be submitted, while 545 is
  // held at 09:01.
  const TCase cases[] = {
      {"a later interval's price is held", SampleTime(9, 1), "545", "1", held, 0},
      {"the open interval's price is a bid at once", SampleTime(9, 1), "557.5", "1", "The bid has been accepted.", 1},
      {"a passed interval's price too", SampleTime(9, 7), "556", "1", "The bid has been accepted.", 1},
      {"above the ladder", SampleTime(9, 1), "561", "0", "The specified price is not within the lot's range.", 0},
      {"below the ladder", SampleTime(9, 1), "479.99", "0", "The specified price is not within the lot's range.", 0},
      {"an interval after the saved bid closes the window", SampleTime(9, 1), "530", "0",
       "The bid falls within an interval that opens after the bid window closes.", 0},
      {"the window has closed", SampleTime(9, 12, 1), "545", "0", closed, 0},
  };
  for (const TCase& c : cases) {
    // Each case on a fresh store.
    Service.reset();
    // Empties the folder but keeps it, so that Start creates a new store. Without this an accepted
    // bid of one case would count in the next one's number of stored bids.
    for (const auto& entry : fs::directory_iterator(Folder)) fs::remove_all(entry.path());
    Start();
    // Has to come after Start, because the clock belongs to the service that was just created.
    SetClockTo(c.Clock);
    const TXMLNode answer = Submit(c.Amount);
    EXPECT_EQ(answer.GetAttribute("accepted"), c.Accepted) << c.Name;
    EXPECT_EQ(answer.GetAttribute("messagetext"), c.Message) << c.Name;
    EXPECT_EQ(PaperCoBids().size(), c.StoredBids) << c.Name;
  }
}

TEST_F(LocalServiceProxyBids, APriceInAGapOfTheLadderIsRefused) {
  // Changes the lot directly in the store to add a gap of 5. Without a gap the intervals cover the
  // whole range from 480 to 560 and 552 would lie in one of them; with it the price is refused
  // although it is within the range.
  Service->Store().ApplyUpdate(
      LoadXML("<qn:liveeventlot " + Qn + " liveeventlotid=\"21\"><qn:dutchliveeventlot minprice=\"480\" "
              "maxprice=\"560\" priceinterval=\"5\" pricegap=\"5\"/></qn:liveeventlot>"),
      "42");
  EXPECT_EQ(Submit("552").GetAttribute("messagetext"),
            "The specified price falls within a price gap of the lot, not within a price interval.  Therefore, the "
            "price is invalid for this lot.");
  EXPECT_EQ(Submit("545").GetAttribute("accepted"), "1") << "interval 2 runs from 540 to 545";
}

TEST_F(LocalServiceProxyBids, AHeldBidIsSubmittedWhenItsIntervalOpensAndSeenInTheNextPoll) {
  ASSERT_EQ(Submit("545").GetAttribute("accepted"), "1");
  // Kept across a restart, outside the live event the client reads.
  Restart();
  // One second before the third interval opens. The clock has to be set again because the restart
  // created a new service, and the bid must still be waiting there.
  SetClockTo(SampleTime(9, 5, 59));
  TClientSession other = Bidder();
  const TXMLNode before = Poll(other);
  ASSERT_TRUE(before);
  EXPECT_EQ(before.Xml().find("proxybid"), std::string::npos) << "the held bid is not the client's to see";
  EXPECT_EQ(before.Xml().find("amount=\"545\""), std::string::npos);
  EXPECT_TRUE(PaperCoBids().empty()) << "interval 3 opens at 09:06";

  SetClockTo(SampleTime(9, 6, 30));
  // The bidder polls, not the user who made the bid. A held bid is therefore submitted whoever
  // asks next after its interval has opened.
  const TXMLNode after = Poll(other);
  ASSERT_TRUE(after);
  // The revision must change along with the submitted bid, since clients compare it to see that
  // there is something new.
  EXPECT_NE(StrToInt(after.GetAttribute("revision")), StrToInt(before.GetAttribute("revision")));
  EnsureQnSelection(after);
  const TXMLNode bid = after.SelectSingleNode(".//qn:liveeventbid[@liveeventattendeeid = '42']");
  ASSERT_TRUE(bid) << after.Xml();
  EXPECT_EQ(bid.GetAttribute("amount"), "545");
  // The clock stands at 09:06:30, but the bid carries 09:06:00, the moment its interval opened.
  // Its time thus does not depend on when somebody happened to poll.
  EXPECT_EQ(bid.GetAttribute("biddatetime"), StoredText(SampleTime(9, 6))) << "timed at the interval's opening";
  Poll(other);
  EXPECT_EQ(PaperCoBids(), std::vector<std::string>{"545@" + StoredText(SampleTime(9, 6))}) << "submitted once";
}

// A store begun at another time: the sample's live events and the projects they run start where
// the sample moment meets the clock, so that a proxy bid is taken; the answers' heads carry the
// stand-in's time, and a restart keeps the times where they went.
TEST_F(LocalServiceProxyBids, TheSamplesLiveEventsFollowTheClockTheStoreBeganWith) {
  // SetUp has already set a clock and used this store's sample times, so a new store is needed to
  // see how the times are fixed at its beginning.
  Service.reset();
  for (const auto& entry : fs::directory_iterator(Folder)) fs::remove_all(entry.path());
  Start();
  // Assigned directly and not through SetClockTo, because this is a moment of the service's own
  // clock. SetClockTo would treat it as a time written in the sample and shift it.
  Now = EncodeDateTime(2027, 3, 5, 14, 30, 20, 0);
  Service->SetClock([this] { return Now.load(); });
  TClientSession buyer = Buyer();
  const std::string answer = buyer.Send("<qn:event " + Qn + " internaleventid=\"101\" received=\"false\"/>");
  EXPECT_EQ(answer.rfind("<sv td=\"2027-03-05T14:30:20\">", 0), 0u) << answer.substr(0, 80);
  EXPECT_EQ(Submit("545").GetAttribute("messagetext"),
            "The bid has been saved and will be submitted when its interval opens.");
  EXPECT_EQ(Submit("557.5").GetAttribute("messagetext"), "The bid has been accepted.") << "the first interval is open";

  // Written for 09:01, begun at 14:30:20: every time moves by 5 h 29 min.
  const TXMLNode live = LoadDataXml(Service->Store().ObjectXml({"qn:liveevent2", "301"}).value_or(""));
  // 14:30:20 less 09:01 is 5 h 29 min 20 s, and the seconds are dropped. The start written as
  // 09:00 becomes 14:29:00, on the day the store began.
  EXPECT_EQ(live.GetAttribute("starttime"), "2027-03-05T14:29:00");
  EnsureQnSelection(live);
  EXPECT_EQ(live.SelectSingleNode("qn:liveeventbids/qn:liveeventbid[@liveeventbidid = '51']").GetAttribute("biddatetime"),
            "2027-03-05T14:33:00");
  const TXMLNode dutch = buyer.Node("qn:event", "internaleventid=\"620\"");
  ASSERT_TRUE(dutch);
  EnsureQnSelection(dutch);
  EXPECT_EQ(dutch.SelectSingleNode("qn:lotgroups/qn:lotgroup").GetAttribute("starttime"), "2027-03-05T14:29:00")
      << "the project's window starts with its live event";
  Restart();
  // Four days later by the clock. The start time read below must still be the first one; moving
  // the sample again would pull bids that users have made away from their event.
  Now = EncodeDateTime(2027, 3, 9, 8, 0, 0, 0);
  Service->SetClock([this] { return Now.load(); });
  ASSERT_TRUE(Buyer().Node("qn:event", "internaleventid=\"630\""));
  const TXMLNode again = LoadDataXml(Service->Store().ObjectXml({"qn:liveevent2", "301"}).value_or(""));
  EXPECT_EQ(again.GetAttribute("starttime"), "2027-03-05T14:29:00") << "fixed once per store";
  const TXMLNode lastBid = LoadDataXml(EventXml("630"));
  EnsureQnSelection(lastBid);
  // Project 630 is asked for only after the restart, with a much later clock. Its bid is moved by
  // the same 5 h 29 min as everything else, so the projects keep their times relative to each
  // other.
  EXPECT_EQ(lastBid.SelectSingleNode(".//qn:bid[@bidid = 'l3']").GetAttribute("biddatetime"), "2027-03-05T14:28:00")
      << "a project joining later moves by the same shift";
}

namespace {

// Builds a poll of project 630 for one attendee and one browser session. Both matter to the page
// test: a page can be addressed to an attendee or to a session.
std::string PollOf(const std::string& attendee, const std::string& session) {
  return "<qn:eventrequest " + Qn + " internaleventid=\"630\" revision=\"-1\" eventattendeeid=\"" + attendee +
         "\" browserid=\"" + session + "\"/>";
}

}  // namespace

TEST_F(LocalServiceState, APageIsStoredAndHandedOnceToItsAddresseesNextPoll) {
  TClientSession buyer = Buyer();
  // The page is addressed to attendee 81 and names no thread. The sender gives its own session,
  // S-A, which the reply further down uses as its address.
  const TXMLNode sent = buyer.Ask("<qn:page " + Qn +
                                  " fromid=\"S-A\" fromattendee=\"80\" internaleventid=\"630\" messagetext=\"Firm?\" "
                                  "toattendee=\"81\"/>");
  ASSERT_TRUE(sent);
  const std::string thread = sent.GetAttribute("threadid");
  EXPECT_EQ(thread, sent.GetAttribute("pageid")) << "a first page opens its own thread";
  EXPECT_FALSE(sent.GetAttribute("datetime").empty());
  EXPECT_FALSE(sent.HasAttribute("delivered"));
  // Kept across a restart; another attendee's poll does not get it.
  Restart();
  TClientSession bidder = Bidder();
  // Attendee 82 polls first. If pages were handed to whoever asks next, this poll would take the
  // page meant for 81.
  const std::string other = bidder.Send(PollOf("82", "S-C"));
  EXPECT_EQ(other.find("<qn:pages"), std::string::npos);
  const std::string answer = bidder.Send(PollOf("81", "S-B"));
  const size_t start = answer.find("<qn:pages");
  ASSERT_NE(start, std::string::npos) << answer.substr(0, 300);
  // Cuts the pages out of the answer's text to load them alone; 11 is the length of "</qn:pages>".
  const TXMLNode pages = LoadXML(answer.substr(start, answer.find("</qn:pages>") - start + 11));
  EnsureQnSelection(pages);
  ASSERT_EQ(pages.SelectNodes("qn:page").Count(), 1);
  EXPECT_EQ(pages.SelectSingleNode("qn:page").GetAttribute("messagetext"), "Firm?");
  EXPECT_EQ(bidder.Send(PollOf("81", "S-B")).find("<qn:pages"), std::string::npos) << "handed over once";

  // The answer goes to the sender's session in its thread; a thread the service never opened is refused.
  ASSERT_TRUE(bidder.Ask("<qn:page " + Qn + " fromid=\"S-B\" fromattendee=\"81\" internaleventid=\"630\" threadid=\"" +
                         thread + "\" messagetext=\"Yes\" toid=\"S-A\"/>"));
  EXPECT_NE(Buyer().Send(PollOf("80", "S-A")).find("messagetext=\"Yes\""), std::string::npos);
  // Three pages that cannot be delivered: a thread nobody opened, an empty text, and a page with
  // no addressee at all.
  for (const char* bad : {" threadid=\"999\" toattendee=\"80\" messagetext=\"x\"", " toattendee=\"80\" messagetext=\"\"",
                          " messagetext=\"no one\""})
    EXPECT_NE(HeadOf(bidder.Send("<qn:page " + Qn + " fromid=\"S-B\" internaleventid=\"630\"" + bad + "/>"))
                  .find("error=\"true\""),
              std::string::npos)
        << bad;
}

// A profile names who assigned, saved and submitted it; the buyer who assigned it belongs to
// another company than the profile's, and comes back with the profile all the same.
TEST_F(LocalServiceState, AProfileComesBackWithTheUsersItNamesFromAnyCompany) {
  TClientSession buyer = Buyer();
  // The profile belongs to company 9201 but is revised by user 42, who is of company 420. Looking
  // only through the users of the profile's own company would find 601 and miss 42.
  ASSERT_TRUE(LoadDataXml(buyer.DataObject(
      "updatedataobject", "<qn:companyprofile " + Qn +
                              " companyprofileid=\"301\" companyid=\"9201\" schemaid=\"21\" completionstatusid=\"0\" "
                              "revisedby=\"42\" submittedby=\"601\" modified=\"1\"/>")));
  const TXMLNode profile =
      LoadDataXml(buyer.DataObject("requestdataobject", "<qn:companyprofile " + Qn + " companyprofileid=\"301\"/>"));
  ASSERT_TRUE(profile);
  EnsureQnSelection(profile);
  EXPECT_EQ(GetAttribute(profile.SelectSingleNode("qn:companyprofileusers/qn:user[@userid = '42']"), "lastname"), "Tester")
      << profile.Xml();
  EXPECT_EQ(GetAttribute(profile.SelectSingleNode("qn:companyprofileusers/qn:user[@userid = '601']"), "lastname"), "Keller");
}

// A blank profile of a type, for a user or a company, is named as the profile list names the
// type (the profile wizard's caption); a type with a schema brings the schema's pages.
TEST_F(LocalServiceState, ABlankProfileIsNamedAfterItsType) {
  // The first two rows ask for a profile of a user, with userid 0, and the third for one of a
  // company, with companyid 0. The object does not exist yet, so only the type can supply the name
  // and the pages.
  const struct {
    const char* Attributes;
    const char* Name;
    bool Pages;
  } cases[] = {
      {"profileid=\"5\" companyid=\"\" userid=\"0\"", "Buyer profile", false},
      {"profileid=\"6\" companyid=\"\" userid=\"0\"", "Supplier contact profile", false},
      {"profileid=\"9\" companyid=\"0\" userid=\"\"", "Company profile", true},
  };
  TClientSession buyer = Buyer();
  for (const auto& c : cases) {
    const TXMLNode profile = buyer.Ask("<qn:profile " + Qn + " " + c.Attributes + "/>");
    ASSERT_TRUE(profile) << c.Attributes;
    EnsureQnSelection(profile);
    EXPECT_EQ(profile.GetAttribute("name"), c.Name) << profile.Xml();
    EXPECT_EQ(profile.GetAttribute("revision"), "0") << profile.Xml();
    EXPECT_EQ(static_cast<bool>(profile.SelectSingleNode("qn:profilepage")), c.Pages) << profile.Xml();
  }
}

TEST_F(LocalServiceState, ProfileTypeTriggersAreKeptWithTheirRecipientsFilledInAndSurviveARestart) {
  TClientSession buyer = Buyer();
  const TXMLNode triggers =
      LoadDataXml(buyer.DataObject("requestdataobject", "<qn:companyprofiletriggers " + Qn + " schemaid=\"21\"/>"));
  ASSERT_TRUE(triggers);
  EnsureQnSelection(triggers);
  const TXMLNode sample = triggers.SelectSingleNode("qn:companytrigger[@companytriggerid = '8510']");
  ASSERT_TRUE(sample);
  EXPECT_EQ(sample.SelectSingleNode("qn:emaildocument").GetAttribute("subject"), "Quality profile submitted");

  // A recipient added with the client's copy of the user and its change marks, a time flagged new.
  const std::string update = "<qn:companyprofiletriggers " + Qn +
                             " schemaid=\"21\"><qn:companytrigger companytriggerid=\"8510\" modified=\"1\">"
                             "<qn:companytriggeractors><qn:companytriggeractor companytriggeractorid=\"TEMP-1\" "
                             "companytriggerid=\"8510\" actoruserid=\"601\" loadedfromserver=\"1\" modified=\"1\">"
                             "<qn:user userid=\"601\" firstname=\"Fake\"/></qn:companytriggeractor></qn:companytriggeractors>"
                             "<qn:companytriggertimes><qn:companytriggertime companytriggertimeid=\"\" isnew=\"true\" "
                             "timespan=\"7\" timetype=\"2\"/></qn:companytriggertimes></qn:companytrigger></qn:companyprofiletriggers>";
  const TXMLNode saved = LoadDataXml(buyer.DataObject("updatedataobject", update));
  ASSERT_TRUE(saved) << "the answer is the set as stored";
  Restart();
  TClientSession again = Buyer();
  // Asks for the single trigger although it was saved as part of its type's set. Reading it after
  // the restart, in a new session, shows the stored form.
  const TXMLNode stored =
      LoadDataXml(again.DataObject("requestdataobject", "<qn:companytrigger " + Qn + " companytriggerid=\"8510\"/>"));
  ASSERT_TRUE(stored);
  EnsureQnSelection(stored);
  const TXMLNode actor = stored.SelectSingleNode("qn:companytriggeractors/qn:companytriggeractor");
  ASSERT_TRUE(actor);
  EXPECT_TRUE(IsIntegerText(actor.GetAttribute("companytriggeractorid"))) << actor.Xml();
  // The recipient was sent with a reference to user 601 and a false name. The service must take
  // the name from its own user, so a client cannot store an outdated or wrong copy.
  EXPECT_EQ(actor.GetAttribute("firstname"), "Jonas") << "the service's user, not the client's copy";
  EXPECT_EQ(actor.GetAttribute("loadedfromserver"), "");
  EXPECT_EQ(actor.SelectSingleNode("qn:user").GetAttribute("email"), "j.keller@nordwerk.example");
  const TXMLNode time = stored.SelectSingleNode("qn:companytriggertimes/qn:companytriggertime");
  ASSERT_TRUE(time);
  EXPECT_TRUE(IsIntegerText(time.GetAttribute("companytriggertimeid")));
  EXPECT_FALSE(time.HasAttribute("isnew"));
  EXPECT_FALSE(time.HasAttribute("modified"));

  // The fields a field-change trigger may set: no attachments, statements or global fields.
  const TXMLNode fields = again.Ask("<qn:companytriggerchangefields " + Qn + " companyid=\"9201\" subdomainid=\"7\"/>");
  ASSERT_TRUE(fields);
  EnsureQnSelection(fields);
  std::vector<std::string> ids;
  for (const TXMLNode& field : fields.SelectNodes("qn:schemafield")) ids.push_back(field.GetAttribute("schemafielddefinitionid"));
  // Compares the complete list in order, so a field of a kind that must not be offered fails the
  // test just like a missing one.
  EXPECT_EQ(ids, (std::vector<std::string>{"201", "202", "203", "204"}));
  EXPECT_FALSE(again.Ask("<qn:companytriggerchangefields " + Qn + " companyid=\"x']\" subdomainid=\"7\"/>"))
      << "a company id that is no number is refused";
}

namespace {

// The live-event page's own questions: the node names where to ask, and the answer follows the
// stored pause (the page that reads it across origins is the live-event road's).
TEST_F(LocalServiceState, TheLivePageFindsTheLiveEventsPauseAtTheAddressOfItsNode) {
  TClientSession buyer = Buyer();
  const TXMLNode node = buyer.Node("qn:liveevent2", "liveeventid=\"301\"");
  ASSERT_TRUE(node);
  EnsureQnSelection(node);
  const std::string url = node.SelectSingleNode("qn:url") ? node.SelectSingleNode("qn:url").Text() : std::string();
  EXPECT_EQ(url, Service->BaseUrl() + LiveEventStatePath + "?liveeventid=301");
  // Sends "Origin: null", which is what browsers send for a page without an origin of its own. A
  // new client is used for each question, so no connection is shared between them.
  const auto ask = [&](const std::string& target) {
    THttpRequest request;
    request.Url = target;
    request.Headers = {"Origin: null"};
    return THttpClient().Perform(request);
  };
  THttpResponse state = ask(url);
  EXPECT_EQ(state.Status, 200);
  // The body is compared character by character, since the page reads exactly this text. The pause
  // and the resume that follow are sent as ordinary data-object updates and must show up here at
  // once.
  EXPECT_EQ(state.Body, "{\"liveeventid\":301,\"paused\":0}");

  buyer.DataObject("updatedataobject", "<qn:pauseliveevent " + Qn + " liveeventid=\"301\"/>");
  EXPECT_EQ(ask(url).Body, "{\"liveeventid\":301,\"paused\":1}");
  buyer.DataObject("updatedataobject", "<qn:resumeliveevent " + Qn + " liveeventid=\"301\"/>");
  EXPECT_EQ(ask(url).Body, "{\"liveeventid\":301,\"paused\":0}");

  // An unknown event, an encoded text that is not a number and a missing parameter are all
  // answered with 404, not with a state.
  for (const char* unknown : {"?liveeventid=999", "?liveeventid=1%20or%201", ""})
    EXPECT_EQ(ask(Service->BaseUrl() + LiveEventStatePath + unknown).Status, 404) << unknown;
}

}  // namespace

// A profile-type trigger copied into a company keeps the source's ids (as the copy rules say);
// saved with the company's triggers it is a new trigger, and the profile type's stays as it was.
TEST_F(LocalServiceState, ATriggerCopiedBetweenLevelsLeavesItsSourceAsItWas) {
  TClientSession buyer = Buyer();
  // The copy still has trigger 8510 and e-mail document 8512, both of which exist at the profile
  // type. Only the company around it shows that it is meant as something new.
  const std::string copy = "<qn:companytriggers " + Qn +
                           " companyid=\"9201\"><qn:companytrigger companytriggerid=\"8510\" companyid=\"9201\" "
                           "companytriggertypeid=\"0\" completionstatusid=\"2\" emaildocumentid=\"8512\" isenabled=\"0\" "
                           "modified=\"1\"><qn:emaildocument emaildocumentid=\"8512\" subject=\"Copied\" modified=\"1\"/>"
                           "</qn:companytrigger></qn:companytriggers>";
  ASSERT_TRUE(LoadDataXml(buyer.DataObject("updatedataobject", copy)));
  const TXMLNode source =
      LoadDataXml(buyer.DataObject("requestdataobject", "<qn:companyprofiletriggers " + Qn + " schemaid=\"21\"/>"));
  ASSERT_TRUE(source);
  EnsureQnSelection(source);
  const TXMLNode kept = source.SelectSingleNode("qn:companytrigger[@companytriggerid = '8510']");
  ASSERT_TRUE(kept) << source.Xml();
  EXPECT_EQ(kept.GetAttribute("schemaid"), "21");
  EXPECT_EQ(kept.GetAttribute("isenabled"), "1");
  EXPECT_EQ(kept.SelectSingleNode("qn:emaildocument").GetAttribute("subject"), "Quality profile submitted");
  const TXMLNode company =
      LoadDataXml(buyer.DataObject("requestdataobject", "<qn:companytriggers " + Qn + " companyid=\"9201\"/>"));
  ASSERT_TRUE(company);
  EnsureQnSelection(company);
  // Looks the copy up by its subject, because its number is no longer the one that was sent.
  const TXMLNode copied = company.SelectSingleNode("qn:companytrigger[qn:emaildocument/@subject = 'Copied']");
  ASSERT_TRUE(copied) << company.Xml();
  EXPECT_NE(copied.GetAttribute("companytriggerid"), "8510");
  EXPECT_TRUE(IsIntegerText(copied.GetAttribute("companytriggerid")));
  // The trigger names its e-mail document in an attribute and holds it as a child. Both must have
  // received the same new number, otherwise the trigger would refer to the profile type's
  // document.
  EXPECT_EQ(copied.GetAttribute("emaildocumentid"), copied.SelectSingleNode("qn:emaildocument").GetAttribute("emaildocumentid"));
  EXPECT_NE(copied.GetAttribute("emaildocumentid"), "8512");
}

// The sample project's workflow refuses activities it cannot keep and changes nothing then; a new
// activity's client keys become the service's, and what it depends on follows.
TEST_F(LocalServiceState, WorkflowActivitiesAreRefusedWhenTheyCannotBeKept) {
  TClientSession buyer = Buyer();
  const std::string request = "<qn:workflow " + Qn + " internaleventid=\"102\"/>";
  const TXMLNode seed = buyer.Ask(request);
  ASSERT_TRUE(seed);
  // The workflow's complete text. Every refused update is followed by a new read that must give
  // exactly this, so a partly stored activity is noticed wherever it stands.
  const std::string before = seed.Xml();
  // Builds an activity of project 102 with its own namespace declaration, so it can be sent alone
  // or inside a qn:workflow, as one of the cases does.
  const auto activity = [](const std::string& attributes, const std::string& prerequisites = "") {
    return "<qn:workflowactivity " + Qn + " internaleventid=\"102\" " + attributes + "><qn:prerequisites>" + prerequisites +
           "</qn:prerequisites></qn:workflowactivity>";
  };
  struct TCase {
    std::string Update;
    std::string Error;
  } cases[] = {
      {activity("workflowactivityid=\"A-1\" name=\"\" starttime=\"2026-12-01T08:00:00\""), "The activity has no name."},
      {activity("workflowactivityid=\"A-1\" name=\"Back\" starttime=\"2026-12-02T08:00:00\" endtime=\"2026-12-01T08:00:00\""),
       "\"Back\" ends before it starts."},
      {activity("workflowactivityid=\"A-1\" name=\"Lost\"", "<qn:prerequisite prerequisiteactivityid=\"404\"/>"),
       "\"Lost\" depends on an activity that does not exist."},
      // The preparation made to depend on the award, which needs it through the bids.
      {activity("workflowactivityid=\"1\" name=\"Project preparation\"", "<qn:prerequisite prerequisiteactivityid=\"5\"/>"),
       "The activities' dependencies form a cycle."},
      {activity("workflowactivityid=\"404\" name=\"Gone\""), "The activity does not exist."},
      {"<qn:workflow " + Qn + " internaleventid=\"102\">" +
           activity("workflowactivityid=\"2\" name=\"Supplier survey\"", "<qn:prerequisite prerequisiteactivityid=\"4\"/>") +
           "</qn:workflow>",
       "The activities' dependencies form a cycle."},
  };
  // The cases cover a missing name, an end before the start, unknown activities and circular
  // dependencies. A circle may run through stored activities that the request does not mention, so
  // the check has to look at the whole workflow and not only at what was sent.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Error);
    const std::string answer = buyer.Update(c.Update);
    EXPECT_NE(HeadOf(answer).find(c.Error), std::string::npos) << answer;
    EXPECT_EQ(buyer.Ask(request).Xml(), before) << "nothing kept";
  }
  // A new activity with a client key, a status and a dependency on the survey.
  const std::string saved = buyer.Update(activity(
      "workflowactivityid=\"C0FFEE\" name=\"Mill audit\" starttime=\"2026-12-14T08:00:00\" endtime=\"2026-12-15T08:00:00\" "
      "modified=\"true\" modifieddatetime=\"true\"",
      "<qn:prerequisite prerequisiteactivityid=\"2\"/>"));
  // Found by its name, since the key C0FFEE is replaced by a number. The dependency on activity 2
  // names a stored activity and keeps its number.
  const TXMLNode kept = buyer.Ask(request).SelectSingleNode("qn:workflowactivity[@name='Mill audit']");
  ASSERT_TRUE(kept) << saved;
  EXPECT_EQ(kept.GetAttribute("workflowactivityid").find_first_not_of("0123456789"), std::string::npos);
  EXPECT_FALSE(kept.HasAttribute("modified"));
  EXPECT_EQ(GetNodeText(kept, "qn:prerequisites/qn:prerequisite/@prerequisiteactivityid"), "2");
}

// The optimisation's spreadsheet bid maps are kept per project with their content packed on the
// wire; a flagged bid carries only what changed and merges into the bidder's bids; the re-import
// from bid management puts the project's bids back. Refused requests change nothing.
TEST_F(LocalServiceState, BidMapsBidMergesAndTheReimport) {
  TClientSession buyer = Buyer();
  // Loads project 101's optimisation model from the store on every call, so each check sees the
  // latest state. The op prefix has to be bound on it before the paths can be used.
  const auto storedModel = [&] {
    const TXMLNode model = LoadXML(*Service->Store().ObjectXml({"op:event", "101"}));
    EnsureSelectionNamespace(model, "op", "xmlns:op='quarnel-optimization-1.0'");
    return model;
  };
  // Gives an item's bid amount for an attendee, or "(none)" when the attendee has no entry for the
  // item. This keeps a removed bid apart from one that is stored with an empty amount.
  const auto bid = [&](const std::string& attendee, const std::string& item) {
    const TXMLNode node = storedModel().SelectSingleNode("op:bids/op:bid[@eventattendeeid='" + attendee +
                                                         "']/op:biditem[@boitemid='" + item + "']");
    return node ? node.GetAttribute("bidamount") : std::string("(none)");
  };
  const std::string question = buyer.Send("<qn:event " + Qn + " internaleventid=\"101\"/>");
  const TXMLNode project = LoadXML(AfterHead(question));
  EXPECT_EQ(project.GetAttribute("allowexcelbids"), "1") << project.Xml().substr(0, 300);
  const TXMLNode maps = LoadXML(buyer.DataObject("requestdataobject", "<qn:boexcelmaps " + Qn + " internaleventid=\"101\"/>"));
  EnsureQnSelection(maps);
  ASSERT_EQ(maps.SelectNodes("qn:boexcelmap").Length(), 1);
  const TXMLNode seeded = maps.SelectSingleNode("qn:boexcelmap");
  EXPECT_EQ(seeded.GetAttribute("name"), "Steel tender price sheet");
  EXPECT_NE(Unpack(seeded.GetAttribute("excelmapdata")).find("cell=\"C2\""), std::string::npos) << "packed on the wire";

  const std::string data = Pack("<qn:boexcelmapdata " + Qn + "><qn:boexcelmappeditem boitemid=\"301\" worksheet=\"Prices\" cell=\"B2\"/></qn:boexcelmapdata>");
  const size_t objects = Service->Store().Objects("qn:boexcelmap").size();
  // A map without a name, one for a project that does not exist, one whose packed content has the
  // wrong root element, and one that names a stored map 77 that is not there. The number of maps
  // must stay the same after all four.
  for (const std::string& refused :
       {"<qn:boexcelmap " + Qn + " internaleventid=\"101\" name=\"\" excelmapdata=\"" + data + "\"/>",
        "<qn:boexcelmap " + Qn + " internaleventid=\"999\" name=\"Other\"/>",
        "<qn:boexcelmap " + Qn + " internaleventid=\"101\" name=\"Bad\" excelmapdata=\"" + Pack("<x/>") + "\"/>",
        "<qn:boexcelmap " + Qn + " boexcelmapid=\"77\" internaleventid=\"101\" name=\"Gone\"/>"})
    EXPECT_EQ(buyer.DataObject("updatedataobject", refused), "") << refused;
  EXPECT_EQ(Service->Store().Objects("qn:boexcelmap").size(), objects) << "refused maps are not stored";
  const TXMLNode saved = LoadXML(buyer.DataObject(
      "updatedataobject", "<qn:boexcelmap " + Qn + " boexcelmapid=\"{NEW}\" internaleventid=\"101\" name=\"Returned\" "
                          "modified=\"1\" excelmapdata=\"" + data + "\"/>"));
  EXPECT_TRUE(IsIntegerText(saved.GetAttribute("boexcelmapid")));
  EXPECT_NE(Unpack(saved.GetAttribute("excelmapdata")).find("B2"), std::string::npos);

  // Bea Bidder changes one price and empties another; the rest of her bids stay.
  ASSERT_EQ(bid("501", "301"), "598.4");
  // Item 301 gets a new amount. Item 302 is flagged as changed but has no amount, which removes
  // the bid. Item 304 is not mentioned and keeps 659.88.
  const std::string answer = buyer.Update(
      "<op:bids xmlns:op=\"quarnel-optimization-1.0\"><op:bid eventattendeeid=\"501\" modified=\"true\">"
      "<op:biditem boitemid=\"301\" bidamount=\"601.25\" bobiditemid=\"{A}\" modified=\"true\"/>"
      "<op:biditem boitemid=\"302\" bobiditemid=\"{B}\" modified=\"true\"/></op:bid></op:bids>");
  EXPECT_EQ(HeadOf(answer).find("error=\"true\""), std::string::npos) << answer.substr(0, 300);
  EXPECT_EQ(bid("501", "301"), "601.25");
  EXPECT_EQ(bid("501", "302"), "(none)") << "an emptied bid goes";
  EXPECT_EQ(bid("501", "304"), "659.88");
  // The modified markers only tell the service what to merge; none may be left anywhere in the
  // model. The client's key in braces on the new amount has likewise become a number.
  EXPECT_TRUE(storedModel().SelectNodes("//*[@modified]").Empty());
  EXPECT_TRUE(IsIntegerText(storedModel().SelectSingleNode("op:bids/op:bid/op:biditem[@boitemid='301']").GetAttribute("bobiditemid")));
  const std::string before = *Service->Store().ObjectXml({"op:event", "101"});
  // An amount that is not a number refuses the whole update, and the model's stored text is the
  // same before and after.
  EXPECT_NE(HeadOf(buyer.Update("<op:bids xmlns:op=\"quarnel-optimization-1.0\"><op:bid eventattendeeid=\"501\" modified=\"true\">"
                                "<op:biditem boitemid=\"303\" bidamount=\"lots\"/></op:bid></op:bids>"))
                .find("error=\"true\""),
            std::string::npos);
  EXPECT_EQ(*Service->Store().ObjectXml({"op:event", "101"}), before);

  // The re-import: Excel bids are refused here, the bids come from the project as stored.
  const std::string excel = "<qn:bidoptimizationimportbids " + Qn +
                            " internaleventid=\"101\" importfrombidmanagement=\"0\" importfromexcelbids=\"1\" "
                            "boexcelmapid=\"1\"><qn:bidoptimizationimportbidsbidders><qn:bidoptimizationimportbidsbidder "
                            "eventattendeeid=\"501\"/></qn:bidoptimizationimportbidsbidders></qn:bidoptimizationimportbids>";
  EXPECT_EQ(buyer.DataObject("updatedataobject", excel), "");
  // Asking for both sources at once is refused as well. The amount 601.25 is still there
  // afterwards, so neither refused import had begun to clear the bids.
  EXPECT_EQ(buyer.DataObject("updatedataobject", "<qn:bidoptimizationimportbids " + Qn +
                                                    " internaleventid=\"101\" importfrombidmanagement=\"1\" importfromexcelbids=\"1\"/>"),
            "");
  EXPECT_EQ(bid("501", "301"), "601.25");
  EXPECT_NE(buyer.DataObject("updatedataobject", "<qn:bidoptimizationimportbids " + Qn +
                                                    " internaleventid=\"101\" importfrombidmanagement=\"1\" importfromexcelbids=\"0\"/>"),
            "");
  // The stored project holds one sealed bid, Bids Inc's 1200 on the bars (lot 3, the model's
  // third item); the model's other bids go with it.
  EXPECT_EQ(bid("501", "303"), "1200") << storedModel().SelectSingleNode("op:bids").Xml();
  EXPECT_EQ(bid("501", "301"), "(none)");
  EXPECT_EQ(bid("501", "302"), "(none)");
  EXPECT_EQ(bid("503", "301"), "(none)");
}

// A scenario sent whole (its definition) without a solution has none any more: the edited model
// is not run yet. An update of its attributes alone keeps the solution it has.
TEST_F(LocalServiceState, AScenarioSentWithoutItsSolutionLosesTheStoredOne) {
  TClientSession buyer = Buyer();
  // Uses EXPECT_TRUE and not ASSERT_TRUE, because ASSERT_TRUE returns without a value and cannot
  // be used in a function that returns a bool. The check of the node on return keeps a missing
  // scenario from being read.
  const auto solved = [&] {
    const TXMLNode scenario = buyer.Ask("<qn:scenario " + Qn + " boscenarioid=\"9001\"/>");
    EXPECT_TRUE(scenario);
    return scenario && !scenario.GetAttribute("solutionxml").empty();
  };
  ASSERT_TRUE(solved()) << "the sample's published scenario is solved";
  buyer.Update("<qn:scenario " + Qn + " boscenarioid=\"9001\" internaleventid=\"101\" name=\"Lowest cost again\"/>");
  EXPECT_TRUE(solved()) << "a change of its name alone";
  // Sends scenarioxml but no solutionxml. A definition without a solution means that the stored
  // solution belongs to an older model and must go; the update before sent neither, so there the
  // solution stayed.
  buyer.Update("<qn:scenario " + Qn + " boscenarioid=\"9001\" internaleventid=\"101\" name=\"Lowest cost\" "
               "scenarioxml=\"&lt;op:scenario xmlns:op=&quot;quarnel-optimization-1.0&quot; boscenarioid=&quot;9001&quot; "
               "freightselectiontypeid=&quot;3&quot;/&gt;\"/>");
  EXPECT_FALSE(solved()) << "the edited definition";
  const TXMLNode scenario = buyer.Ask("<qn:scenario " + Qn + " boscenarioid=\"9001\"/>");
  ASSERT_TRUE(scenario);
  EXPECT_NE(scenario.GetAttribute("scenarioxml").find("freightselectiontypeid=\"3\""), std::string::npos)
      << scenario.GetAttribute("scenarioxml");
}

// A project without optimisation data gets its model built from its lots, items, attendees and
// latest bids the first time it is asked for; the model and its empty listing are stored, so the
// buyer's scenarios join the listing and a second session reads the same model.
TEST_F(LocalServiceState, AProjectsFirstModelIsBuiltFromItsLotsAndBids) {
  TClientSession buyer = Buyer();
  const std::string request = "<op:event xmlns:op=\"quarnel-optimization-1.0\" internaleventid=\"630\" forceupdate=\"0\" updatebidsonly=\"0\"/>";
  // The project must have no model yet, otherwise the request would return a stored one and the
  // building would not be tested.
  ASSERT_FALSE(Service->Store().HasObject({"op:event", "630"}));
  const TXMLNode model = buyer.Ask(request);
  ASSERT_TRUE(model) << "the sample live auction has lots and bids";
  EnsureSelectionNamespace(model, "op", "xmlns:op='quarnel-optimization-1.0'");
  EXPECT_EQ(model.GetAttribute("bidoptimizationrevision"), model.GetAttribute("revision"));
  const auto names = [&](const std::string& xpath) {
    std::vector<std::string> found;
    for (const TXMLNode& node : model.SelectNodes(xpath)) found.push_back(node.GetAttribute("name"));
    return found;
  };
  // Each lot becomes a group. The first lot counts as a single item with the lot's own name, while
  // the second brings its three items, which makes four items in two groups.
  EXPECT_EQ(names("op:itemgroups/op:itemgroup"), (std::vector<std::string>{"Corrugated sheets", "Edge protectors"}));
  EXPECT_EQ(names("op:items/op:item"), (std::vector<std::string>{"Corrugated sheets", "Corner boards 50 mm",
                                                                 "Corner boards 80 mm", "Edge rails 2 m"}));
  EXPECT_EQ(model.SelectNodes("op:itemgroups/op:itemgroup[2]/op:itemgroupitem[@quantity = '400']").Count(), 1);
  // Each bidder's latest lot bid, and the item bids of the item-level lot.
  const auto amounts = [&](const std::string& attendee) {
    std::vector<std::string> found;
    for (const TXMLNode& item : model.SelectNodes("op:bids/op:bid[@eventattendeeid = '" + attendee + "']/op:biditem"))
      found.push_back(GetNodeText(model, "op:items/op:item[@boitemid = '" + item.GetAttribute("boitemid") + "']/@name") +
                      "=" + item.GetAttribute("bidamount"));
    return found;
  };
  EXPECT_EQ(amounts("81"), (std::vector<std::string>{"Corrugated sheets=945"}));
  EXPECT_EQ(amounts("82"), (std::vector<std::string>{"Corrugated sheets=960"}));
  EXPECT_EQ(amounts("80"), (std::vector<std::string>{"Corner boards 50 mm=45", "Corner boards 80 mm=63.5", "Edge rails 2 m=3.61"}));
  EXPECT_EQ(model.SelectNodes("op:attendees/op:attendee/qn:permissions").Count(), 3) << "with their roles";
  // Keys are the service's numbers, apart from the sample model's.
  std::set<std::string> keys;
  // The four items must have four different keys, and none may be 301, which the sample's model of
  // project 101 already uses for an item.
  for (const TXMLNode& item : model.SelectNodes("op:items/op:item")) keys.insert(item.GetAttribute("boitemid"));
  EXPECT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys.count("301"), 0u);

  const TXMLNode listing = buyer.Ask("<qn:bidoptimization " + Qn + " xmlns:op=\"quarnel-optimization-1.0\" internaleventid=\"630\"/>");
  ASSERT_TRUE(listing);
  EnsureQnSelection(listing);
  // The list of scenarios exists but is empty. A scenario saved afterwards needs this element to
  // be listed in, as the second session checks.
  EXPECT_TRUE(listing.SelectSingleNode("qn:scenarios"));
  EXPECT_EQ(listing.SelectNodes("qn:scenarios/qn:scenario").Count(), 0);
  buyer.Update("<qn:scenario " + Qn + " boscenarioid=\"{NEW}\" internaleventid=\"630\" name=\"Cheapest\" "
               "scenarioxml=\"&lt;op:scenario xmlns:op=&quot;quarnel-optimization-1.0&quot;/&gt;\"/>");
  const TXMLNode again = TClientSession(*Service, "tester", "secret")
                             .Ask("<qn:bidoptimization " + Qn + " xmlns:op=\"quarnel-optimization-1.0\" internaleventid=\"630\"/>");
  ASSERT_TRUE(again);
  EnsureQnSelection(again);
  EXPECT_EQ(GetNodeText(again, "qn:scenarios/qn:scenario/@name"), "Cheapest");
  const TXMLNode kept = buyer.Ask(request);
  ASSERT_TRUE(kept);
  EnsureSelectionNamespace(kept, "op", "xmlns:op='quarnel-optimization-1.0'");
  // The second answer must have the same keys as the first. Building the model again could give
  // the items other keys, and scenarios and bids saved against the first ones would lose their
  // items.
  std::set<std::string> keptKeys;
  for (const TXMLNode& item : kept.SelectNodes("op:items/op:item")) keptKeys.insert(item.GetAttribute("boitemid"));
  EXPECT_EQ(keptKeys, keys) << "kept, not built again";
  // A project that does not exist gets no model.
  buyer.Ask("<op:event xmlns:op=\"quarnel-optimization-1.0\" internaleventid=\"98765\"/>");
  // The request for an unknown project is sent for its effect only: it must not leave an empty
  // model behind.
  EXPECT_FALSE(Service->Store().HasObject({"op:event", "98765"}));
}

// The Dutch auction polled as a project: its live bids come as the bid history of the project's
// lots (by the live lot's place), its bidders as bidding attendees, and it is unsealed from its
// start, so that the client's bid graph can draw it.
TEST_F(LocalServiceState, TheDutchAuctionsPollCarriesItsLiveBidsAsBidHistory) {
  TClientSession buyer = Buyer();
  // Asks for the project itself, type qn:event, whereas the proxy-bid tests poll the live-event
  // node of the same project. Only this form needs the live bids placed into the project's lots.
  const TXMLNode reply = buyer.Ask("<qn:eventrequest " + Qn + " internaleventid=\"620\" revision=\"-1\" type=\"qn:event\"/>");
  ASSERT_TRUE(reply);
  EnsureQnSelection(reply);
  EXPECT_FALSE(reply.GetAttribute("unsealeddatetime").empty());
  EXPECT_EQ(reply.GetAttribute("unsealeddatetime"), GetNodeText(reply, "qn:liveevent2/@starttime"));
  const TXMLNode bid = reply.SelectSingleNode("qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = '6201']/qn:bidhistory/qn:bid");
  ASSERT_TRUE(bid);
  EXPECT_EQ(bid.GetAttribute("eventattendeeid"), "41");
  EXPECT_EQ(bid.GetAttribute("bidamount"), "535");
  EXPECT_EQ(bid.GetAttribute("internallotid"), "6201");
  // The time in the lot's history is the live bid's own time. The second lot, 6202, has no live
  // bid and must not get one through a wrong assignment of the lots.
  EXPECT_EQ(bid.GetAttribute("biddatetime"), GetNodeText(reply, "qn:liveevent2/qn:liveeventbids/qn:liveeventbid/@biddatetime"));
  EXPECT_FALSE(reply.SelectSingleNode("qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = '6202']/qn:bidhistory/qn:bid"));
  for (const char* id : {"41", "42"}) {
    const TXMLNode attendee = reply.SelectSingleNode(std::string("qn:attendees/qn:attendee[@eventattendeeid = '") + id + "']");
    ASSERT_TRUE(attendee) << id;
    EXPECT_EQ(GetNodeText(attendee, "qn:permissions/@permissionroleid"), "7") << "a project bidder";
  }
  // User 42 is already an attendee of the project and also bids in the live event. Adding the live
  // event's bidders must not list this user twice.
  EXPECT_EQ(reply.SelectNodes("qn:attendees/qn:attendee[@userid = '42']").Count(), 1) << "the buyer stays the one attendee of his";
  // The store keeps the live event's bids where they are.
  const TXMLNode stored = LoadXML(*Service->Store().ObjectXml({"qn:event", "620"}));
  EnsureQnSelection(stored);
  // The history is made for the answer only. If it were stored as well, the live event's bids
  // would be kept in two places and could differ.
  EXPECT_FALSE(stored.SelectSingleNode("qn:lotgroups/qn:lotgroup/qn:lot/qn:bidhistory"));
}

// Sealing and unsealing in Bid Management: the project carries the state's unsealed time, so that
// its node (and "Optimization...", which refuses a sealed project) sees the change.
TEST_F(LocalServiceState, TheProjectFollowsItsSealedBidState) {
  TClientSession buyer = Buyer();
  const auto projectUnsealed = [&] {
    return LoadXML(*Service->Store().ObjectXml({"qn:event", "101"})).GetAttribute("unsealeddatetime");
  };
  ASSERT_FALSE(projectUnsealed().empty()) << "the sample project starts unsealed";
  // A state without unsealeddatetime means sealed. The project must then lose its stored time, not
  // keep the earlier one; an answer that is not empty shows that the update was accepted.
  EXPECT_NE(buyer.DataObject("updatedataobject", "<qn:projectsealedbidstate " + Qn + " internaleventid=\"101\"/>"), "");
  EXPECT_EQ(projectUnsealed(), "") << "sealed again";
  EXPECT_NE(buyer.DataObject("updatedataobject", "<qn:projectsealedbidstate " + Qn +
                                                    " internaleventid=\"101\" unsealeddatetime=\"2026-12-17T08:15:00\"/>"),
            "");
  EXPECT_EQ(projectUnsealed(), "2026-12-17T08:15:00");
  const TXMLNode node = buyer.Ask("<qn:event " + Qn + " internaleventid=\"101\"/>");
  ASSERT_TRUE(node);
  EXPECT_EQ(node.GetAttribute("unsealeddatetime"), "2026-12-17T08:15:00") << "as the tree fetches the project";
  // A state without a project number is refused and changes nothing.
  EXPECT_EQ(buyer.DataObject("updatedataobject", "<qn:projectsealedbidstate " + Qn + " internaleventid=\"x\"/>"), "");
  EXPECT_EQ(projectUnsealed(), "2026-12-17T08:15:00");
}

// With a mailbox each message sent is delivered there once, in order; a refused one is not.
TEST_F(LocalServiceState, SentMessagesAreDeliveredToTheMailboxInOrder) {
  // The mailbox lies inside the test's folder, so TearDown removes it too. It has to be set before
  // the restart, because the options are read only in Start.
  Mailbox = (Folder / "mailbox").string();
  fs::create_directories(Mailbox);
  Restart();
  THttpClient client;
  // Uploads a message as a file first; sending it is a separate request that names the file. The
  // assertion inside ends only this function, not the test that calls it.
  const auto uploadMessage = [&](const std::string& name, const std::string& text) {
    const std::string boundary = "----------5550123";
    THttpRequest upload;
    upload.Method = THttpMethod::hmPost;
    upload.Url = Service->BaseUrl() + LocalServiceUploadPath;
    upload.Body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + name +
                  "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + text + "\r\n--" + boundary + "--\r\n";
    upload.Headers = {"Content-Type: multipart/form-data; boundary=" + boundary};
    ASSERT_EQ(client.Perform(upload).Status, 200);
  };
  const auto message = [](const std::string& to, const std::string& subject) {
    return "From: tess@buyer.example\r\nTo: " + to + "\r\nSubject: " + subject +
           "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain\r\n\r\nBody\r\n";
  };
  const std::string first = message("bea@bids.example", "First");
  const std::string second = message("orders@nordwerk.example", "Second");
  uploadMessage("a.mail", first);
  uploadMessage("b.mail", second);
  TClientSession buyer = Buyer();
  // The middle request names a file that was never uploaded. The messages around it still get the
  // numbers 1 and 2, so a refused one uses up no number and does not stop the next.
  buyer.Update("<qn:sendmail uploadedfilename=\"a.mail\"/>");
  buyer.Update("<qn:sendmail uploadedfilename=\"never-uploaded.mail\"/>");
  buyer.Update("<qn:sendmail uploadedfilename=\"b.mail\"/>");
  const auto read = [](const fs::path& path) {
    // Opened in binary mode so that the CR LF line ends are compared as they were sent. A file
    // that is not there reads as an empty text and fails the comparison.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(read(fs::path(Mailbox) / "1.eml"), first);
  EXPECT_EQ(read(fs::path(Mailbox) / "2.eml"), second);
  EXPECT_FALSE(fs::exists(fs::path(Mailbox) / "3.eml"));
}

namespace {

// The library's "Bid Sheet" revision is a real .xlsx report template, as openpyxl reads it: the
// tags of its bands, the rows the bands' names mark and the query its band names.
TEST_F(LocalServiceState, TheSampleBidSheetTemplateIsAWorkbookWithBandsAndItsQuery) {
  TClientSession buyer = Buyer();
  ASSERT_TRUE(buyer.Node("qn:librarydocuments", "librarydocumentrootid=\"6\""));
  const std::optional<std::string> bytes = Service->Store().File("rev-5051.xlsx");
  ASSERT_TRUE(bytes.has_value());
  const fs::path file = Folder / "bid-sheet.xlsx";
  // The stream is a temporary and closes at the end of the statement, so the workbook is complete
  // on disk before Python opens it.
  std::ofstream(file, std::ios::binary) << *bytes;
  // Prints each filled cell as sheet!cell=value and each defined name with its range. The
  // expectations then search this text, so they do not depend on the order of the cells.
  const std::string shown = road_readers::RunPython(
      "import sys, openpyxl\n"
      "book = openpyxl.load_workbook(sys.argv[1])\n"
      "for ws in book:\n"
      "    for row in ws.iter_rows():\n"
      "        for c in row:\n"
      "            if c.value is not None: print('%s!%s=%s' % (ws.title, c.coordinate, c.value))\n"
      "for name in book.defined_names.definedName: print('name %s=%s' % (name.name, name.attr_text))\n",
      {file.string()});
  for (const char* expected :
       {"Bid Sheet!B1=##Project##eventid", "Bid Sheet!C1=##Project##name", "Bid Sheet!A4=##BidSheet##lot",
        "Bid Sheet!B4=##BidSheet##bidder", "Bid Sheet!C4=##BidSheet##amount", "__SQL!A1=BidSheet",
        "__SQL!B1=SELECT Lot.name AS lot, Attendee.companyname AS bidder, Bid.bidamount AS amount FROM Bid",
        "name __BidSheet__='Bid Sheet'!$A$4:$C$4", "name __Project__='Bid Sheet'!$A$1:$C$1"})
    EXPECT_NE(shown.find(expected), std::string::npos) << expected << " in\n" << shown;
}

}  // namespace

// The profile editor page the address request leads to: it shows the company's answers, refuses
// what a field cannot take without storing any of it, and stores a save as the profile's answers
// and status; a view's ticket saves nothing.
TEST_F(LocalServiceState, TheProfileEditorPageShowsChecksAndStoresTheCompanysAnswers) {
  TClientSession buyer = Buyer();
  // Asks for the address of the editor for a profile and a mode, "0" to edit and "1" to view. A
  // refused request gives an empty text, so the first two checks need no error handling.
  const auto address = [&](const std::string& profileId, const std::string& mode) {
    const TXMLNode answer = buyer.Ask("<qn:url " + Qn + " externallocationtype=\"0\" type=\"1\"><qn:packet>"
                                      "<qn:companyprofile companyprofileid=\"" + profileId + "\"/></qn:packet>"
                                      "<qn:parameters schemawizardmode=\"" + mode + "\"/></qn:url>");
    return answer ? answer.Text() : std::string();
  };
  EXPECT_EQ(address("999", "0"), "") << "an unknown profile";
  EXPECT_EQ(address("301", "7"), "") << "an unknown mode";
  const std::string edit = address("301", "0");
  ASSERT_EQ(edit.rfind(Service->BaseUrl() + "/profileeditor?ticket=", 0), 0u) << edit;

  // Uses the library's client directly and not a TClientSession: the page knows its user only by
  // the ticket in the address. Redirects are not followed, so the 303 after a save can be seen.
  httplib::Client browser("127.0.0.1", Service->Port());
  const auto path = [&](const std::string& url) { return url.substr(Service->BaseUrl().size()); };
  const auto ticketOf = [](const std::string& url) { return url.substr(url.find("ticket=") + 7); };
  const auto stored = [&] {
    const TXMLNode instance = LoadXML(Service->Store().ObjectXml({"qn:schemainstance", "9101"}).value_or("<none/>"));
    EnsureQnSelection(instance);
    return GetAttribute(instance.SelectSingleNode("qn:schemainstancevalue[@schemafielddefinitionid = '201']"),
                        "shorttextvalue") +
           " " +
           GetAttribute(instance.SelectSingleNode("qn:schemainstancevalue[@schemafielddefinitionid = '204']"), "datevalue");
  };
  // The profile's completion status and the user who last revised it, for example "2 601" at the
  // start and "1 42" after the buyer's save.
  const auto status = [&] {
    const TXMLNode profile = LoadXML(Service->Store().ObjectXml({"qn:companyprofile", "301"}).value_or("<none/>"));
    return profile.GetAttribute("completionstatusid") + " " + profile.GetAttribute("revisedby");
  };
  httplib::Result page = browser.Get(path(edit).c_str());
  ASSERT_TRUE(page);
  ASSERT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("name=\"Field_201\""), std::string::npos) << page->body;
  EXPECT_NE(page->body.find("value=\"315224870\""), std::string::npos);
  EXPECT_NE(page->body.find("value=\"2027-03-31\""), std::string::npos);
  EXPECT_NE(page->body.find("Liability insurance certificate"), std::string::npos) << "the attached file's name";

  const std::string before = stored();
  struct TRefused {
    const char* Duns;
    const char* Expiry;
    const char* Message;
  };
  // Five characters instead of nine, a date in another order, a day that February does not have,
  // and a missing number. In each row the other field is acceptable, so a stored part of it would
  // show in the comparison with the earlier answers.
  for (const TRefused& refused : {TRefused{"31522", "2027-04-30", "D-U-N-S number takes 9 characters."},
                                  TRefused{"315224999", "30.04.2027", "is not a date of the form yyyy-mm-dd."},
                                  TRefused{"315224999", "2027-02-30", "is not a date of the form yyyy-mm-dd."},
                                  TRefused{"", "2027-04-30", "D-U-N-S number must be filled in"}}) {
    const httplib::Params fields = {{"ticket", ticketOf(edit)}, {"action", "Submit"}, {"Field_201", refused.Duns},
                                    {"Field_204", refused.Expiry}};
    httplib::Result answer = browser.Post("/profileeditor", fields);
    ASSERT_TRUE(answer);
    // A refused entry shows the page again with status 200 and the message, while an accepted one
    // answers with a redirect. The wrong value must still be in its field for the user to correct.
    EXPECT_EQ(answer->status, 200);
    EXPECT_NE(answer->body.find(refused.Message), std::string::npos) << answer->body;
    EXPECT_NE(answer->body.find(std::string("value=\"") + refused.Expiry + "\""), std::string::npos)
        << "what was typed stays on the page";
    EXPECT_EQ(stored(), before) << refused.Message;
    EXPECT_EQ(status(), "2 601") << refused.Message;
  }

  httplib::Result saved = browser.Post("/profileeditor", httplib::Params{{"ticket", ticketOf(edit)}, {"action", "Save"},
                                                                         {"Field_201", " 315224999 "}, {"Field_204", "2027-04-30"}});
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->status, 303);
  // The spaces around the number have been removed, so it has its nine characters, and the date is
  // stored with a time of midnight added.
  EXPECT_EQ(stored(), "315224999 2027-04-30T00:00:00");
  EXPECT_EQ(status(), "1 42") << "saved by the user the ticket was given to";
  httplib::Result shown = browser.Get(saved->get_header_value("Location").c_str());
  ASSERT_TRUE(shown);
  EXPECT_NE(shown->body.find("The profile was saved."), std::string::npos);

  // A view's ticket shows the answers as text and saves nothing; a made-up ticket is refused.
  const std::string view = address("301", "1");
  httplib::Result viewed = browser.Get(path(view).c_str());
  ASSERT_TRUE(viewed);
  // In a view the answer stands as text between tags, and there is no input field of that name to
  // change it.
  EXPECT_NE(viewed->body.find(">315224999<"), std::string::npos);
  EXPECT_EQ(viewed->body.find("name=\"Field_201\""), std::string::npos);
  httplib::Result refused = browser.Post("/profileeditor", httplib::Params{{"ticket", ticketOf(view)}, {"action", "Save"},
                                                                           {"Field_201", "123456789"}});
  ASSERT_TRUE(refused);
  // A view's ticket is known but does not permit saving, which gives 400; a ticket the service
  // never gave out gives 403. The answers read last are still those of the one accepted save.
  EXPECT_EQ(refused->status, 400);
  httplib::Result forged = browser.Post("/profileeditor", httplib::Params{{"ticket", std::string(32, 'a')}, {"action", "Save"},
                                                                          {"Field_201", "123456789"}});
  ASSERT_TRUE(forged);
  EXPECT_EQ(forged->status, 403);
  EXPECT_EQ(stored(), "315224999 2027-04-30T00:00:00");
}
