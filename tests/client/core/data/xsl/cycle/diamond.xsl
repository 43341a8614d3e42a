<?xml version="1.0" encoding="UTF-8"?>
<!-- The same sheet reached twice on different paths is no cycle. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="xml" omit-xml-declaration="yes"/>
  <xsl:import href="../parts/nested.xsl"/>
  <xsl:import href="../parts/nested.xsl"/>
  <xsl:template match="/"><d><xsl:call-template name="nested"/></d></xsl:template>
</xsl:stylesheet>
