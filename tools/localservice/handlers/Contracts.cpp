// Contracts and contract types, each kept whole as one object and answered by the data-object
// road: the sample contract with its parties and custom-field values, and the supply agreement
// type with its schema and document template.

#include "tools/localservice/handlers/Handlers.h"

TServiceModule ContractsModule() {
  return {
      "contracts",
      {
          {"qn:contract", "contractid"},
          {"qn:contracttype", "contracttypeid"},
      },
      {},
      {"contractwithparties", "contracttype"},
      {},
  };
}
