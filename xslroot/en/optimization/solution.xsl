<?xml version="1.0" encoding="UTF-8"?>
<!-- The solution the analysis window stores: the solver's op:solution as the client wrote it.
     Applied to op:solution with GEvent (the run's event data) and GScenarioRoot (the scenario
     node). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:op="quarnel-optimization-1.0">
  <xsl:output method="xml" encoding="UTF-8" omit-xml-declaration="yes"/>

  <xsl:param name="GEvent"/>
  <xsl:param name="GScenarioRoot"/>

  <xsl:template match="/">
    <xsl:apply-templates select="*"/>
  </xsl:template>

  <xsl:template match="op:solution">
    <op:solution>
      <xsl:copy-of select="@*"/>
      <xsl:apply-templates select="node()"/>
    </op:solution>
  </xsl:template>

  <xsl:template match="node()">
    <xsl:copy-of select="."/>
  </xsl:template>
</xsl:stylesheet>
