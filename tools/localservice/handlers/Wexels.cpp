// The Wexel objects of a project: factors, formulas, the formulas' applies, the custom fields
// and their values. They travel inside the project update; as kinds of their own the store
// gives the new ones their ids and removes those flagged deleted; the client flags a formula or a
// custom field it removes with isdeleted="1".

#include "tools/localservice/handlers/Handlers.h"

TServiceModule WexelsModule() {
  return {
      "wexels",
      {
          {"qn:eventwexel", "eventwexelid"},
          {"qn:formula", "eventwexelformulaid"},
          {"qn:apply", "attendeewexelformulaid"},
          {"qn:wexelfield", "eventwexelfieldid"},
          {"qn:data", "eventwexelfielddataid"},
      },
      {},
      {},
      {},
      {"qn:formula", "qn:wexelfield"},
  };
}
