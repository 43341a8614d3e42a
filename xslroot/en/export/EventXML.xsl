<?xml version="1.0" encoding="UTF-8"?>
<!-- A project's complete data (qn:event as the service answers it) as XML: everything the
     service sent, without the client's own bookkeeping attributes. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2">
  <xsl:output method="xml" encoding="UTF-8" indent="yes"/>
  <xsl:param name="GPermissionsXML"/>

  <xsl:template match="@received | @modified"/>

  <xsl:template match="@* | node()">
    <xsl:copy>
      <xsl:apply-templates select="@* | node()"/>
    </xsl:copy>
  </xsl:template>
</xsl:stylesheet>
