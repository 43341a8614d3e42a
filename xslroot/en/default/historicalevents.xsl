<?xml version="1.0" encoding="UTF-8"?>
<!-- The closed projects. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:include href="common.xsl"/>

  <xsl:template match="qn:historicalevents" mode="title">Historical Projects</xsl:template>

  <xsl:template match="qn:historicalevents" mode="content">
    <xsl:call-template name="project-table">
      <xsl:with-param name="projects" select="qn:event | qn:rfi"/>
      <xsl:with-param name="none">There are no historical projects.</xsl:with-param>
    </xsl:call-template>
  </xsl:template>
</xsl:stylesheet>
