<?xml version="1.0" encoding="UTF-8"?>
<!-- The details of one audit-log entry: the entry element (qn:auditlogentry), with its details
     document (al:object elements holding al:change elements and further al:object elements)
     appended to it. The output is well-formed XHTML: the export reads it with the forward reader,
     which takes the text of each td of class SectionHeadingTitle and of each li, and nests by ul;
     a li therefore holds only text and a nested list follows it. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:qn="quarnel-node-2.2" xmlns:al="quarnel-audit-log-1.0"
                exclude-result-prefixes="qn al">
  <xsl:output method="xml" encoding="UTF-8" omit-xml-declaration="yes" indent="no"/>
  <!-- The entry's time as the results list shows it (local, the user's formats); empty: the stored UTC text. -->
  <xsl:param name="GActionDateTime" select="''"/>

  <xsl:template match="/">
    <xsl:apply-templates select="*"/>
  </xsl:template>

  <xsl:template match="qn:auditlogentry | qn:auditlogprojectentry">
    <html>
      <head>
        <title>Audit Log Details</title>
        <link rel="stylesheet" type="text/css" href="../styles/quarnel.css"/>
        <style type="text/css">
          body { margin: 6px; font-family: "Segoe UI", Tahoma, sans-serif; font-size: 9pt; }
          table.Section { width: 100%; border-collapse: collapse; margin-bottom: 4px; }
          td.SectionHeadingTitle { font-weight: bold; border-bottom: 1px solid #999999; padding: 2px 0; }
          ul { margin: 2px 0 2px 18px; padding: 0; }
          span.Old { color: #993333; }
          span.New { color: #336633; }
        </style>
      </head>
      <body>
        <table class="Section"><tr><td class="SectionHeadingTitle">Action</td></tr></table>
        <ul>
          <li>Object: <xsl:value-of select="@objectexternalid"/></li>
          <xsl:if test="string(@parentobjectexternalid) != ''">
            <li>Parent: <xsl:value-of select="@parentobjectexternalid"/></li>
          </xsl:if>
          <xsl:if test="string(@username) != ''">
            <li>User: <xsl:value-of select="@username"/></li>
          </xsl:if>
          <xsl:if test="string(@performedbyusername) != ''">
            <li>Performed by: <xsl:value-of select="@performedbyusername"/></li>
          </xsl:if>
          <xsl:choose>
            <xsl:when test="string($GActionDateTime) != ''">
              <li>Date / Time: <xsl:value-of select="$GActionDateTime"/></li>
            </xsl:when>
            <xsl:otherwise>
              <li>Date / Time (UTC): <xsl:value-of select="translate(@actiondatetime, 'T', ' ')"/></li>
            </xsl:otherwise>
          </xsl:choose>
        </ul>
        <xsl:choose>
          <xsl:when test="al:*">
            <table class="Section"><tr><td class="SectionHeadingTitle">Changes</td></tr></table>
            <ul>
              <xsl:apply-templates select="al:*"/>
            </ul>
          </xsl:when>
          <xsl:otherwise>
            <table class="Section"><tr><td class="SectionHeadingTitle">Changes</td></tr></table>
            <ul><li>No details were recorded for this action.</li></ul>
          </xsl:otherwise>
        </xsl:choose>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="al:object">
    <li>
      <xsl:value-of select="@type"/>
      <xsl:if test="string(@name) != ''">
        <xsl:text> </xsl:text>
        <xsl:value-of select="@name"/>
      </xsl:if>
    </li>
    <xsl:if test="al:*">
      <ul>
        <xsl:apply-templates select="al:*"/>
      </ul>
    </xsl:if>
  </xsl:template>

  <xsl:template match="al:change">
    <li>
      <xsl:value-of select="@property"/>
      <xsl:text>: </xsl:text>
      <xsl:if test="string(@oldvalue) != ''">
        <span class="Old"><xsl:value-of select="@oldvalue"/></span>
        <xsl:text> to </xsl:text>
      </xsl:if>
      <span class="New"><xsl:value-of select="@newvalue"/></span>
    </li>
  </xsl:template>
</xsl:stylesheet>
