<?xml version="1.0" encoding="UTF-8"?>
<!-- The model builder of the freightoptimization model kind: see modelbuildercommon.xsl. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:op="quarnel-optimization-1.0" xmlns:qn="quarnel-node-2.2">
  <xsl:include href="modelbuildercommon.xsl"/>
  <xsl:output method="text" encoding="UTF-8"/>

  <xsl:template match="/">
    <xsl:apply-templates select="*"/>
  </xsl:template>

  <xsl:template match="*">
    <xsl:call-template name="awardmodel">
      <xsl:with-param name="title" select="'Award model with optimised freight'"/>
      <xsl:with-param name="withfreight" select="true()"/>
    </xsl:call-template>
  </xsl:template>
</xsl:stylesheet>
