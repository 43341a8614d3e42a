<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:template match="/"><found><xsl:value-of select="count(//qn:lot)"/></found></xsl:template>
</xsl:stylesheet>
