/*
 * Builds one XML text that tests parse into a tree of their own, so a test can change attributes
 * without touching what the next one reads.
 */
#pragma once
// A project's forum document as the navigation tree holds it: a buyer, the owner, bidders with
// and without addresses, and questions in every state the dialogs meet.

#include <string>

namespace forum_test {

// The argument goes as it stands into the start tag of qn:event, so it must be whole attributes
// and must not repeat internaleventid, userid, starttime or endtime, which would break the XML. An
// empty text leaves the project without an eventtype.
inline std::string ForumDocument(const std::string& eventAttributes = "eventtype=\"1\"") {
  // Line breaks are escaped here, so after parsing the attribute holds a plain <br /> text.
  // Question numbers 2 and 10 tell integer order from text order, and attendee 22 has a company
  // but neither a person's name nor an e-mail.
  return "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"101\" userid=\"7\" " + eventAttributes +
         " starttime=\"2026-10-01T09:00:00\" endtime=\"2026-10-05T17:00:00\">"
         "<qn:attendees>"
         "<qn:attendee eventattendeeid=\"11\" userid=\"7\" isowner=\"0\" firstname=\"Ann\" lastname=\"Buyer\" "
         "companyname=\"Acme\" email=\"ann@acme.test\"/>"
         "<qn:attendee eventattendeeid=\"12\" userid=\"8\" isowner=\"1\" firstname=\"Olga\" lastname=\"Owner\" "
         "email=\"olga@acme.test\"/>"
         "<qn:attendee eventattendeeid=\"21\" userid=\"30\" firstname=\"Bob\" lastname=\"Bid\" companyname=\"BidCo\" "
         "email=\"bob@bidco.test\"/>"
         "<qn:attendee eventattendeeid=\"22\" userid=\"31\" companyname=\"NoMail Ltd\"/>"
         "</qn:attendees>"
         "<qn:eventforum forumenddatetime=\"2026-09-30T16:00:00\">"
         "<qn:forumquestion eventforumquestionid=\"501\" questionid=\"2\" eventattendeeid=\"21\" "
         "originalquestion=\"Line one&lt;br /&gt;Line two\" answer=\"Yes&lt;BR /&gt;indeed\" forumstatustype=\"3\" "
         "datesubmitted=\"2026-09-20T08:00:00\" dateanswered=\"2026-09-21T08:00:00\"/>"
         "<qn:forumquestion eventforumquestionid=\"502\" questionid=\"10\" eventattendeeid=\"21\" "
         "originalquestion=\"orig\" modifiedquestion=\"Rephrased\" forumstatustype=\"7\" "
         "datesubmitted=\"2026-09-22T08:00:00\" daterevised=\"2026-09-23T10:30:00\"/>"
         "<qn:forumquestion eventforumquestionid=\"503\" questionid=\"3\" eventattendeeid=\"22\" "
         "originalquestion=\"apple\" forumstatustype=\"1\"/>"
         "<qn:forumquestion eventforumquestionid=\"504\" questionid=\"4\" eventattendeeid=\"21\" "
         "originalquestion=\"gone\" deleted=\"true\"/>"
         "</qn:eventforum></qn:event>";
}

}  // namespace forum_test
