<?xml version="1.0" encoding="UTF-8"?>
<!-- The projects that are still open. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:include href="common.xsl"/>

  <xsl:template match="qn:currentevents" mode="title">Current Projects</xsl:template>

  <xsl:template match="qn:currentevents" mode="content">
    <xsl:call-template name="project-table">
      <xsl:with-param name="projects" select="qn:event | qn:rfi"/>
      <xsl:with-param name="none">There are no current projects.</xsl:with-param>
    </xsl:call-template>
  </xsl:template>
</xsl:stylesheet>
