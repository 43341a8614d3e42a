#pragma once
// Content for mail: the plain-text form of an HTML body, event dates shown in the event's own
// time zone, and display names made safe for address headers.

#include <string>
#include <string_view>

#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

// Paragraphs give an empty line, br/ol/ul end the line, li starts a "* " line, texts are
// joined with blanks; entities are decoded, no-break spaces become blanks and doubled blanks
// collapse. Lines end with CR LF. Takes HTML that is not well formed.
std::string DocumentsHtmlToPlainText(std::string_view html);

// Writes formattedstarttime, formattedendtime and formattedpreliminarybidduedate on the event
// element in the event's zone (timezoneid, looked up in the locale definitions); an empty date
// removes its formatted form. A zone the definitions or the zone data do not know: time and
// name both come from the computer's zone, so that they agree.
void AddFormattedEventDates(const TXMLNode& eventNode, const TXMLNode& localeDefinitions);
void AddFormattedEventDates(const TXMLNode& eventNode);
// "ddddd tt" and the zone name after a blank.
std::string FormatZonedTime(std::string_view zoneName, TDateTime time);

// UTF-8 in, one character out per character in: the Windows-1252 code of each character (a
// character outside it becomes "_"), then letters with accents lose them and every character
// other than a blank, ' ( ) + , - . _, a digit or a letter becomes "_".
std::string TransliterateDisplayName(std::string_view text);
