<?xml version="1.0" encoding="UTF-8"?>
<!-- The survey editor's "Preview": the selected survey, section or question as a respondent sees
     it. Question texts are the survey's HTML; the page runs no script. Deleted, excluded and private items
     are not shown. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" xmlns:eq="quarnel-questionnaire-1.0" exclude-result-prefixes="qn eq">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:param name="Questionnaire"/>
  <xsl:param name="GPermissionsXML"/>
  <!-- The response editor's pages, for the element it marks with editmode. -->
  <xsl:include href="response.xsl"/>

  <xsl:template match="/">
    <xsl:apply-templates select="*"/>
  </xsl:template>

  <xsl:template match="*">
    <html>
      <head>
        <meta http-equiv="Content-Security-Policy" content="script-src 'none'; object-src 'none'"/>
        <link rel="stylesheet" type="text/css" href="questionnaire.css"/>
      </head>
      <body><xsl:apply-templates select="." mode="content"/></body>
    </html>
  </xsl:template>

  <xsl:template match="eq:sections" mode="content">
    <h1><xsl:value-of select="$Questionnaire/@name"/></h1>
    <xsl:apply-templates select="eq:section[not(@deleted = '1') and not(@enabled = '0') and not(@private = '1')]" mode="content"/>
    <xsl:if test="not(eq:section[not(@deleted = '1') and not(@enabled = '0') and not(@private = '1')])">
      <p class="empty">The survey has no sections yet.</p>
    </xsl:if>
  </xsl:template>

  <xsl:template match="eq:section" mode="content">
    <div class="section">
      <h2><xsl:value-of select="@number"/>. <xsl:value-of select="@name"/></h2>
      <xsl:apply-templates select="*[(self::eq:question or self::eq:table) and not(@deleted = '1') and not(@enabled = '0') and not(@private = '1')]" mode="item"/>
    </div>
  </xsl:template>

  <xsl:template match="eq:question | eq:table" mode="content">
    <xsl:apply-templates select="." mode="item"/>
  </xsl:template>

  <xsl:template name="text">
    <xsl:choose>
      <xsl:when test="eq:name"><xsl:value-of select="eq:name" disable-output-escaping="yes"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="@name" disable-output-escaping="yes"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="eq:question" mode="item">
    <div class="question">
      <xsl:if test="@parentquestionid"><xsl:attribute name="class">question sub</xsl:attribute></xsl:if>
      <div class="text">
        <span class="number"><xsl:value-of select="@number"/></span>
        <xsl:if test="@required = '1' and not(@type = 'statement')"><span class="required">*</span></xsl:if>
        <xsl:call-template name="text"/>
      </div>
      <xsl:variable name="set" select="$Questionnaire/eq:optionsets/eq:optionset[@optionsetid = current()/@optionsetid and not(@deleted = '1')]"/>
      <div class="answer">
        <xsl:choose>
          <xsl:when test="$set and @form = 'dropdown'">
            <select><option></option><xsl:for-each select="$set/eq:option[not(@deleted = '1')]"><option><xsl:value-of select="@name"/></option></xsl:for-each></select>
          </xsl:when>
          <xsl:when test="$set">
            <xsl:variable name="check" select="@form = 'check'"/>
            <xsl:for-each select="$set/eq:option[not(@deleted = '1')]">
              <label><input disabled="disabled">
                <xsl:attribute name="type"><xsl:choose><xsl:when test="$check">checkbox</xsl:when><xsl:otherwise>radio</xsl:otherwise></xsl:choose></xsl:attribute>
              </input><xsl:value-of select="@name"/></label>
            </xsl:for-each>
          </xsl:when>
          <xsl:when test="@type = 'statement'"/>
          <xsl:when test="@type = 'longtext'"><textarea rows="4" cols="70" disabled="disabled"></textarea></xsl:when>
          <xsl:when test="@type = 'number'"><input type="text" size="12" disabled="disabled"/> <xsl:value-of select="@units"/></xsl:when>
          <xsl:when test="@type = 'attachment'"><span class="hint">Attach a file</span></xsl:when>
          <xsl:otherwise><input type="text" size="60" disabled="disabled"/></xsl:otherwise>
        </xsl:choose>
        <xsl:if test="@allowcomment = '1'"><div class="hint">A comment may be added.</div></xsl:if>
        <xsl:if test="@allowattachments = '1'"><div class="hint">Files may be attached.</div></xsl:if>
      </div>
    </div>
  </xsl:template>

  <xsl:template match="eq:table" mode="item">
    <div class="question">
      <div class="text"><span class="number"><xsl:value-of select="@number"/></span><xsl:call-template name="text"/></div>
      <xsl:variable name="table" select="."/>
      <table class="grid">
        <xsl:if test="@columnheaders = '1'">
          <tr>
            <xsl:if test="@rowheaders = '1'"><th></th></xsl:if>
            <xsl:for-each select="eq:columns/eq:column"><th><xsl:value-of select="@text" disable-output-escaping="yes"/></th></xsl:for-each>
          </tr>
        </xsl:if>
        <xsl:for-each select="eq:rows/eq:row">
          <xsl:variable name="row" select="position()"/>
          <tr>
            <xsl:if test="$table/@rowheaders = '1'"><th><xsl:value-of select="@text" disable-output-escaping="yes"/></th></xsl:if>
            <xsl:for-each select="$table/eq:columns/eq:column">
              <xsl:variable name="col" select="position()"/>
              <td><xsl:apply-templates select="$table/eq:cells/eq:cell[@row = $row and @col = $col][not(@deleted = '1')]" mode="cell"/></td>
            </xsl:for-each>
          </tr>
        </xsl:for-each>
      </table>
    </div>
  </xsl:template>

  <!-- A cell of a table: its own text and an answer field of its kind. -->
  <xsl:template match="eq:cell" mode="cell">
    <xsl:if test="@required = '1'"><span class="required">*</span></xsl:if>
    <xsl:call-template name="text"/>
    <xsl:choose>
      <xsl:when test="@type = 'statement'"/>
      <xsl:when test="@type = 'longtext'"><textarea rows="2" cols="20" disabled="disabled"></textarea></xsl:when>
      <xsl:otherwise><input type="text" size="10" disabled="disabled"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
