<?xml version="1.0" encoding="UTF-8"?>
<!-- Exported companies or users (qn:companies or qn:users) as XML: the selection as the
     workspace holds it, without the client's own bookkeeping attributes. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2">
  <xsl:output method="xml" encoding="UTF-8" indent="yes"/>

  <xsl:template match="@received | @modified"/>

  <xsl:template match="@* | node()">
    <xsl:copy>
      <xsl:apply-templates select="@* | node()"/>
    </xsl:copy>
  </xsl:template>
</xsl:stylesheet>
