<?xml version="1.0" encoding="UTF-8"?>
<!-- The signed-in user's tasks. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:include href="common.xsl"/>

  <xsl:template match="qn:tasklist" mode="title">Task List</xsl:template>

  <xsl:template match="qn:tasklist" mode="content">
    <xsl:choose>
      <xsl:when test="qn:task">
        <table class="list">
          <tr><th>Task</th><th>Project</th><th>Due</th></tr>
          <xsl:for-each select="qn:task">
            <tr>
              <td><xsl:value-of select="@name"/></td>
              <td><xsl:value-of select="@eventname"/></td>
              <td><xsl:value-of select="@duedate"/></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="empty"><xsl:with-param name="text">There are no tasks for you.</xsl:with-param></xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
