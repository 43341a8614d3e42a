// The attendee export with the program's save dialog; the export itself is model code.

#include "client/projects/UnitAttendeeServices.h"
#include "platform/ui/UnitQuarnelPrompt.h"

void ExportAttendeesToCSV(const TXMLNode& event, const std::vector<TXMLNode>& attendees) {
  WriteAttendeesCSV(event, attendees, [](TFileDialogRequest& request) { return QuarnelPrompt().PromptForFileName(request); });
}
