<?xml version="1.0" encoding="UTF-8"?>
<!-- The documents of a project's package. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:include href="common.xsl"/>

  <xsl:template match="qn:documents" mode="title">Documents</xsl:template>

  <xsl:template match="qn:documents" mode="content">
    <xsl:choose>
      <xsl:when test="qn:document">
        <table class="list">
          <tr><th>Document</th><th>Description</th></tr>
          <xsl:for-each select="qn:document">
            <tr>
              <td>
                <xsl:call-template name="node-link">
                  <xsl:with-param name="target">event</xsl:with-param>
                  <xsl:with-param name="node" select="."/>
                  <xsl:with-param name="context"
                      select="concat('qn:eventpackage/qn:documents/qn:document[@eventdocumentid=', number(@eventdocumentid), ']')"/>
                  <xsl:with-param name="text" select="@name"/>
                </xsl:call-template>
              </td>
              <td><xsl:value-of select="@description"/></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="empty"><xsl:with-param name="text">There are no documents.</xsl:with-param></xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
