<?xml version="1.0" encoding="UTF-8"?>
<!-- A profile of the older kind as a profile wizard document: one step per profile page, one
     question per profile question with its options and answers. The profile's own attributes
     and its other children travel in wiz:original, so that the way back loses nothing. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" xmlns:wiz="loftnine-wizard-1.0" exclude-result-prefixes="qn">
  <xsl:output method="xml" encoding="UTF-8"/>

  <xsl:template match="/">
    <xsl:apply-templates select="*"/>
  </xsl:template>

  <xsl:template match="/*">
    <wiz:wizard name="{@name}">
      <xsl:attribute name="description">
        <xsl:text>&lt;html&gt;&lt;head&gt;&lt;link rel="stylesheet" href="../styles/quarnel.css"/&gt;&lt;/head&gt;&lt;body class="wizardstart"&gt;&lt;h2&gt;</xsl:text>
        <xsl:call-template name="escape"><xsl:with-param name="text" select="@name"/></xsl:call-template>
        <xsl:text>&lt;/h2&gt;&lt;p&gt;</xsl:text>
        <xsl:choose>
          <xsl:when test="normalize-space(@description) != ''">
            <xsl:call-template name="escape"><xsl:with-param name="text" select="@description"/></xsl:call-template>
          </xsl:when>
          <xsl:otherwise>This wizard walks you through the questions of the profile, one page at a time. Questions marked with * must be answered. Click Next to begin.</xsl:otherwise>
        </xsl:choose>
        <xsl:text>&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</xsl:text>
      </xsl:attribute>
      <wiz:original>
        <xsl:copy>
          <xsl:copy-of select="@*"/>
          <xsl:copy-of select="node()[not(self::qn:profilepage)]"/>
        </xsl:copy>
      </wiz:original>
      <xsl:for-each select="qn:profilepage">
        <wiz:step id="{@pageid}" name="{@name}">
          <wiz:category name="{@name}">
            <xsl:for-each select="qn:profilequestion">
              <wiz:question id="{@questionid}" name="{@name}" required="{@required}" type="{@fieldtypeid}">
                <xsl:copy-of select="@description"/>
                <xsl:for-each select="qn:profileoption">
                  <wiz:option value="{@value}"/>
                </xsl:for-each>
                <xsl:for-each select="qn:profileanswer">
                  <wiz:answer><xsl:value-of select="."/></wiz:answer>
                </xsl:for-each>
              </wiz:question>
            </xsl:for-each>
          </wiz:category>
        </wiz:step>
      </xsl:for-each>
    </wiz:wizard>
  </xsl:template>

  <!-- Markup characters of a text that goes into the start page's HTML. -->
  <xsl:template name="escape">
    <xsl:param name="text"/>
    <xsl:choose>
      <xsl:when test="contains($text, '&amp;')">
        <xsl:call-template name="escape"><xsl:with-param name="text" select="substring-before($text, '&amp;')"/></xsl:call-template>
        <xsl:text>&amp;amp;</xsl:text>
        <xsl:call-template name="escape"><xsl:with-param name="text" select="substring-after($text, '&amp;')"/></xsl:call-template>
      </xsl:when>
      <xsl:when test="contains($text, '&lt;')">
        <xsl:call-template name="escape"><xsl:with-param name="text" select="substring-before($text, '&lt;')"/></xsl:call-template>
        <xsl:text>&amp;lt;</xsl:text>
        <xsl:call-template name="escape"><xsl:with-param name="text" select="substring-after($text, '&lt;')"/></xsl:call-template>
      </xsl:when>
      <xsl:when test="contains($text, '&gt;')">
        <xsl:call-template name="escape"><xsl:with-param name="text" select="substring-before($text, '&gt;')"/></xsl:call-template>
        <xsl:text>&amp;gt;</xsl:text>
        <xsl:call-template name="escape"><xsl:with-param name="text" select="substring-after($text, '&gt;')"/></xsl:call-template>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$text"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
