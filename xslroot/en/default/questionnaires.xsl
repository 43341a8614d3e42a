<?xml version="1.0" encoding="UTF-8"?>
<!-- The surveys of a project's package. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:include href="common.xsl"/>

  <xsl:template match="qn:questionnaires" mode="title">Surveys</xsl:template>

  <xsl:template match="qn:questionnaires" mode="content">
    <xsl:choose>
      <xsl:when test="qn:questionnaire">
        <table class="list">
          <tr><th>Survey</th><th>Description</th></tr>
          <xsl:for-each select="qn:questionnaire">
            <tr>
              <td>
                <xsl:call-template name="node-link">
                  <xsl:with-param name="target">event</xsl:with-param>
                  <xsl:with-param name="node" select="."/>
                  <xsl:with-param name="context"
                      select="concat('qn:eventpackage/qn:questionnaires/qn:questionnaire[@eventquestionnaireid=', number(@eventquestionnaireid), ']')"/>
                  <xsl:with-param name="text" select="@name"/>
                </xsl:call-template>
              </td>
              <td><xsl:value-of select="@description"/></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="empty"><xsl:with-param name="text">There are no surveys.</xsl:with-param></xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
