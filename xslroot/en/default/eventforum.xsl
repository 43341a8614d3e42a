<?xml version="1.0" encoding="UTF-8"?>
<!-- The forum of a project: its questions and answers. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:include href="common.xsl"/>

  <xsl:template match="qn:eventforum" mode="title">Forum</xsl:template>

  <xsl:template match="qn:eventforum" mode="content">
    <xsl:choose>
      <xsl:when test="qn:forumquestion">
        <xsl:for-each select="qn:forumquestion">
          <div class="message">
            <h2><xsl:value-of select="@subject"/></h2>
            <p class="meta"><xsl:value-of select="normalize-space(concat(@username, ' ', @createddate))"/></p>
            <p><xsl:value-of select="qn:question | @question"/></p>
            <xsl:for-each select="qn:forumanswer">
              <div class="answer">
                <p class="meta"><xsl:value-of select="normalize-space(concat(@username, ' ', @createddate))"/></p>
                <p><xsl:value-of select="qn:answer | @answer"/></p>
              </div>
            </xsl:for-each>
          </div>
        </xsl:for-each>
      </xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="empty"><xsl:with-param name="text">No questions have been asked yet.</xsl:with-param></xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
    <p><a href="#" onclick="return qnAction('ActionSubmitForumQuestion', '')">Ask a question</a></p>
  </xsl:template>
</xsl:stylesheet>
