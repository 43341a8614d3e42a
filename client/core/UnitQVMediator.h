#pragma once
// The base of the dialog mediators: a mediator holds the model objects a dialog edits, offers
// one getter and setter per edited field and one validation whose message is translated. The
// dialog only binds its controls to it, so mediators are tested without any window.

#include <string>
#include <string_view>

#include "client/core/UnitQVDataObject.h"

class TQVMediator : public TQVObject {
public:
  // Descendants name their own class: it is the namespace of their translated messages.
  std::string_view ClassName() const override { return "TQVMediator"; }
};
