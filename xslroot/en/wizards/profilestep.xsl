<?xml version="1.0" encoding="UTF-8"?>
<!-- One step of the profile wizard as an HTML form named ProfileWizardForm: each question's
     element is named "control" and the question's id, so that its values come back as the
     question's answers. Short texts, numbers and sequences are text boxes, long texts text
     areas, a check box answers "True", radio groups and drop-down boxes offer the question's
     options, dates take a date; statements only show their text and attachments, which the
     wizard cannot upload, show what is stored in a disabled box. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:wiz="loftnine-wizard-1.0" exclude-result-prefixes="wiz">
  <xsl:output method="html" encoding="UTF-8"/>

  <xsl:template match="/">
    <html>
      <head>
        <style>
          body { font-family: sans-serif; font-size: 10pt; margin: 10px 14px; }
          h2 { font-size: 13pt; margin: 0 0 10px 0; color: #1f3f6e; }
          fieldset { border: 1px solid #c8d3e3; margin: 0 0 12px 0; padding: 8px 10px; }
          legend { font-weight: bold; color: #1f3f6e; }
          .question { margin: 0 0 10px 0; }
          .question label.caption { display: block; font-weight: bold; margin-bottom: 3px; }
          .required { color: #b00000; }
          .hint { color: #606060; font-size: 9pt; }
          input[type=text], textarea, select { width: 60%; min-width: 240px; }
          textarea { height: 5em; }
        </style>
      </head>
      <body>
        <xsl:apply-templates select="wiz:step"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="wiz:step">
    <h2><xsl:value-of select="@name"/></h2>
    <form name="ProfileWizardForm" id="ProfileWizardForm" onsubmit="return false;">
      <xsl:for-each select="wiz:category">
        <fieldset>
          <legend><xsl:value-of select="@name"/></legend>
          <xsl:apply-templates select="wiz:question"/>
        </fieldset>
      </xsl:for-each>
    </form>
  </xsl:template>

  <xsl:template match="wiz:question">
    <xsl:variable name="control" select="concat('control', @id)"/>
    <div class="question">
      <label class="caption" for="{$control}">
        <xsl:value-of select="@name"/>
        <xsl:if test="@required = '1'"><span class="required"> *</span></xsl:if>
      </label>
      <xsl:choose>
        <xsl:when test="@type = '1'">
          <textarea name="{$control}" id="{$control}"><xsl:value-of select="wiz:answer[1]"/></textarea>
        </xsl:when>
        <xsl:when test="@type = '2'">
          <input type="checkbox" name="{$control}" id="{$control}" value="True">
            <xsl:if test="wiz:answer[. = 'True' or . = '1' or . = 'true']"><xsl:attribute name="checked">checked</xsl:attribute></xsl:if>
          </input>
          <label for="{$control}">Yes</label>
        </xsl:when>
        <xsl:when test="@type = '3'">
          <xsl:variable name="question" select="."/>
          <xsl:for-each select="wiz:option">
            <div>
              <input type="radio" name="{$control}" id="{concat($control, '_', position())}" value="{@value}">
                <xsl:if test="$question/wiz:answer[. = current()/@value]"><xsl:attribute name="checked">checked</xsl:attribute></xsl:if>
              </input>
              <label for="{concat($control, '_', position())}"><xsl:value-of select="@value"/></label>
            </div>
          </xsl:for-each>
        </xsl:when>
        <xsl:when test="@type = '4'">
          <xsl:variable name="question" select="."/>
          <select name="{$control}" id="{$control}">
            <option value=""/>
            <xsl:for-each select="wiz:option">
              <option value="{@value}">
                <xsl:if test="$question/wiz:answer[. = current()/@value]"><xsl:attribute name="selected">selected</xsl:attribute></xsl:if>
                <xsl:value-of select="@value"/>
              </option>
            </xsl:for-each>
          </select>
        </xsl:when>
        <xsl:when test="@type = '7'">
          <input type="date" name="{$control}" id="{$control}" value="{substring(wiz:answer[1], 1, 10)}"/>
        </xsl:when>
        <xsl:when test="@type = '10'">
          <div class="hint"><xsl:value-of select="@description"/></div>
        </xsl:when>
        <xsl:when test="@type = '11'">
          <input type="text" name="{$control}" id="{$control}" value="{wiz:answer[1]}" disabled="disabled"/>
          <div class="hint">Files are attached on the company's profile page.</div>
        </xsl:when>
        <xsl:otherwise>
          <input type="text" name="{$control}" id="{$control}" value="{wiz:answer[1]}"/>
        </xsl:otherwise>
      </xsl:choose>
    </div>
  </xsl:template>
</xsl:stylesheet>
