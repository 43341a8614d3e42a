<?xml version="1.0" encoding="UTF-8"?>
<!-- A module window's view of one lot: the service's element, display processing elements for
     the post-processor, parameters of the window, and a footer from a shared sheet. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:include href="../shared/page.xsl"/>
  <xsl:param name="Heading" select="'Notes'"/>
  <xsl:param name="Owner" select="/.."/>
  <xsl:template match="/">
    <html>
      <head><title><xsl:value-of select="$Heading"/></title></head>
      <body>
        <xsl:apply-templates select="qn:lot | nodataobject"/>
        <xsl:call-template name="footer"/>
      </body>
    </html>
  </xsl:template>
  <xsl:template match="qn:lot">
    <h1><xsl:value-of select="@name"/></h1>
    <p class="amount">
      <qn:process type="money">
        <qn:param name="amount"><xsl:value-of select="@amount"/></qn:param>
        <qn:param name="currency">$</qn:param>
        <qn:param name="beforeamount">1</qn:param>
      </qn:process>
    </p>
    <p class="closes"><qn:process type="date"><xsl:value-of select="@closedate"/></qn:process></p>
    <p class="owner"><xsl:value-of select="$Owner/@name"/></p>
    <img src="images/lot.gif"/>
  </xsl:template>
  <xsl:template match="nodataobject"><p class="empty">No lot</p></xsl:template>
</xsl:stylesheet>
