<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template name="included-a"><included-a/></xsl:template>
  <xsl:include href="nested.xsl"/>
  <xsl:template name="included-b"><included-b/></xsl:template>
</xsl:stylesheet>
