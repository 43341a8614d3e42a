#pragma once
// The dashboard chart settings the service sends as "qn:fusionchartsinfo". The client does not
// look inside: the object is requested once and handed whole to the dashboard style sheets.

#include "client/core/UnitQVDataObject.h"

class TQVFusionChartsInfo : public TQVDataObject {
  QV_DATA_OBJECT(TQVFusionChartsInfo, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
};

// Registers TQVFusionChartsInfo; the start-up hub calls it with the other registrations.
void RegisterFusionChartsDataObjects();
