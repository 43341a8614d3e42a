#pragma once
// The requests with which surveys, survey templates and their attendee documents travel between
// the client and the service. Replies are checked: a survey or template reply without its
// eq:questionnaire raises SErrorNoQuestionnaire, a service error its own message; nothing the
// caller holds is changed before the reply has been read.

#include <string>

#include "client/core/UnitQuarnelServer.h"
#include "client/questionnaires/UnitQuestionnaireDocument.h"

// qn:getquestionnaire: the qn:questionnaire wrapper with its eq:questionnaire (the reply's
// questionnairexml attribute removed).
TXMLNode RequestQuestionnaire(TQuarnelServer& server, const std::string& eventQuestionnaireId);
// qn:questionnairetemplate with includetemplate="true": the template wrapper with its content.
TXMLNode RequestQuestionnaireTemplate(TQuarnelServer& server, const std::string& templateId);
// The same with includetemplate="false": the template's head (with readonly); nothing when the
// template does not exist.
TXMLNode RequestQuestionnaireTemplateHead(TQuarnelServer& server, const std::string& templateId);
// qn:questionnaireattendees: the attendee document (with each record's responsexml when asked).
TXMLNode RequestQuestionnaireAttendees(TQuarnelServer& server, const std::string& eventQuestionnaireId,
                                       bool includeXml = false);
// The update of a survey: the wrapper's attributes with modifiedquestions and the packed
// eq:questionnaire. The wrapper takes the eventquestionnaireid of the saved one, which is
// returned.
TXMLNode SaveQuestionnaire(TQuarnelServer& server, const TXMLNode& wrapper, bool modifiedQuestions);
// The update of the attendee document, its root carrying the survey's id; the stored document.
TXMLNode SaveQuestionnaireAttendees(TQuarnelServer& server, const TXMLNode& attendees,
                                    const std::string& eventQuestionnaireId);
// The update of a template: its head and the packed eq:questionnaire without deleted elements
// and evaluator weights. The wrapper takes the saved eventquestionnairetemplateid.
TXMLNode SaveQuestionnaireTemplate(TQuarnelServer& server, const TXMLNode& wrapper);
// qn:publishquestionnaire: the survey wrapper as the service now has it.
TXMLNode PublishQuestionnaire(TQuarnelServer& server, const std::string& eventQuestionnaireId, int publishTypeId);
