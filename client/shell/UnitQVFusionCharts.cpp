/*
 * Binds the element qn:fusionchartsinfo to its data-object class and, when called, adds that class
 * to the registry.
 */
#include "client/shell/UnitQVFusionCharts.h"

#include "client/core/UnitQVDataObjectRegistry.h"

const TQVDataObjectClass TQVFusionChartsInfo::ClassInfo =
    TQVDataObjectClass::Of<TQVFusionChartsInfo>("TQVFusionChartsInfo").WithElementName("qn:fusionchartsinfo");

void RegisterFusionChartsDataObjects() { RegisterDataObjectClass(TQVFusionChartsInfo::ClassInfo); }
