<?xml version="1.0" encoding="UTF-8"?>
<!-- The lots of a project, by lot group. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:include href="common.xsl"/>

  <xsl:template match="qn:lotgroups" mode="title">Lots</xsl:template>

  <xsl:template match="qn:lotgroups" mode="content">
    <xsl:choose>
      <xsl:when test="qn:lotgroup/qn:lot">
        <table class="list">
          <tr><th>Lot</th><th>Name</th><th>Quantity</th></tr>
          <xsl:for-each select="qn:lotgroup/qn:lot">
            <tr>
              <td><xsl:value-of select="@lotid"/></td>
              <td>
                <xsl:call-template name="node-link">
                  <xsl:with-param name="target">event</xsl:with-param>
                  <xsl:with-param name="node" select="."/>
                  <xsl:with-param name="context"
                      select="concat('qn:lotgroups/qn:lotgroup/qn:lot[@internallotid=', number(@internallotid), ']')"/>
                  <xsl:with-param name="text" select="@name"/>
                </xsl:call-template>
              </td>
              <td><xsl:value-of select="@quantity"/></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="empty"><xsl:with-param name="text">This project has no lots.</xsl:with-param></xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
