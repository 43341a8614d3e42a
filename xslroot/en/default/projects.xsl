<?xml version="1.0" encoding="UTF-8"?>
<!-- The projects folder: current and historical projects side by side. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:include href="common.xsl"/>

  <xsl:template match="qn:projects" mode="title">Projects</xsl:template>

  <xsl:template match="qn:projects" mode="content">
    <h2>Current Projects</h2>
    <xsl:call-template name="project-table">
      <xsl:with-param name="projects" select="qn:currentevents/qn:event | qn:currentevents/qn:rfi"/>
      <xsl:with-param name="prefix">qn:currentevents/</xsl:with-param>
      <xsl:with-param name="none">There are no current projects, or they have not been fetched yet.</xsl:with-param>
    </xsl:call-template>
    <h2>Historical Projects</h2>
    <xsl:call-template name="project-table">
      <xsl:with-param name="projects" select="qn:historicalevents/qn:event | qn:historicalevents/qn:rfi"/>
      <xsl:with-param name="prefix">qn:historicalevents/</xsl:with-param>
      <xsl:with-param name="none">There are no historical projects, or they have not been fetched yet.</xsl:with-param>
    </xsl:call-template>
  </xsl:template>
</xsl:stylesheet>
