// The chart settings object: it carries whatever the service puts in it, unchanged, and is found
// through the class registry by its element name.

#include <gtest/gtest.h>

#include <string>

#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/shell/UnitQVFusionCharts.h"
#include "tests/client/core/DataObjectTestSupport.h"

namespace {

const std::string kQN = "xmlns:qn=\"quarnel-node-2.2\"";

using FusionChartsInfoTest = dataobject_test::TDataObjectTest;

TEST_F(FusionChartsInfoTest, AnswerRoundTripsWholeAndHasNoKey) {
  const std::string xml = "<qn:fusionchartsinfo " + kQN +
                          " licence=\"a&amp;b\"><qn:chart type=\"bar\" width=\"400\"><qn:colour value=\"#336699\"/>"
                          "</qn:chart><qn:chart type=\"pie\"/></qn:fusionchartsinfo>";
  auto info = TQVDataObjectFactory::CreateObjectFromXML<TQVFusionChartsInfo>(xml, true);
  EXPECT_EQ(info->GetXML(), xml);
  EXPECT_EQ(info->GetRequestXML(), xml);
  EXPECT_EQ(info->ElementName(), "qn:fusionchartsinfo");
  EXPECT_EQ(info->GetIDProperty(), nullptr);
  EXPECT_FALSE(info->IsNew());

  // A new object is the bare element, ready to be requested.
  auto fresh = TQVFusionChartsInfo::Create();
  EXPECT_EQ(fresh->GetXML(), "<qn:fusionchartsinfo " + kQN + "/>");
  fresh->SetXML(xml);
  EXPECT_TRUE(TQVDataObject::Compare(*info, *fresh));
}

TEST_F(FusionChartsInfoTest, AnotherElementIsRefused) {
  EXPECT_EQ(ErrorOf([] {
              TQVDataObjectFactory::CreateObjectFromXML<TQVFusionChartsInfo>("<qn:fusioncharts " + kQN + "/>", true);
            }),
            SInvalidDataForObject);
}

TEST_F(FusionChartsInfoTest, RegisteredUnderItsElementName) {
  RegisterFusionChartsDataObjects();
  const int count = QVDataObjectRegistry().Count();
  RegisterFusionChartsDataObjects();  // again: no effect
  EXPECT_EQ(QVDataObjectRegistry().Count(), count);
  auto object = CreateRegisteredDataObject("<qn:fusionchartsinfo " + kQN + " version=\"3\"/>");
  ASSERT_NE(dynamic_cast<TQVFusionChartsInfo*>(object.get()), nullptr);
  EXPECT_EQ(object->Parser().GetAttribute("version"), "3");
}

}  // namespace
