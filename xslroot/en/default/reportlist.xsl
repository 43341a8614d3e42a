<?xml version="1.0" encoding="UTF-8"?>
<!-- The reports of a project. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:include href="common.xsl"/>

  <xsl:template match="qn:reports" mode="title">Reports</xsl:template>

  <xsl:template match="qn:reports" mode="content">
    <xsl:choose>
      <xsl:when test="qn:report">
        <ul class="links">
          <xsl:for-each select="qn:report">
            <li><xsl:value-of select="@name"/></li>
          </xsl:for-each>
        </ul>
        <p>Select a report in the tree to show it.</p>
      </xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="empty"><xsl:with-param name="text">There are no reports for this project.</xsl:with-param></xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
