<?xml version="1.0" encoding="UTF-8"?>
<!-- A contract's notes (qn:contract, its qn:contractnotes): who wrote each note and when, and its
     text with each "<br />" shown as a line break, newest first. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
                exclude-result-prefixes="qn">
  <xsl:import href="contractcommon.xsl"/>
  <xsl:output method="html" encoding="UTF-8"/>

  <xsl:template match="/">
    <html>
      <head>
        <title>Contract Notes</title>
        <style type="text/css">
          body { font-family: Tahoma, Arial, sans-serif; font-size: 9pt; margin: 8px; }
          h1 { font-size: 11pt; margin: 0 0 6px 0; }
          table { border-collapse: collapse; width: 100%; }
          td, th { padding: 4px 8px; text-align: left; border-bottom: 1px solid #e4e4e4; vertical-align: top; }
          th { background: #dde6f0; }
          td.who { width: 30%; white-space: nowrap; }
          .none { color: #808080; font-style: italic; }
        </style>
      </head>
      <body>
        <xsl:apply-templates select="qn:contract"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="qn:contract">
    <h1><xsl:value-of select="@name"/></h1>
    <xsl:choose>
      <xsl:when test="qn:contractnotes/qn:contractnote">
        <table>
          <tr><th>Entered By</th><th>Note</th></tr>
          <xsl:for-each select="qn:contractnotes/qn:contractnote">
            <xsl:sort select="@notetime" order="descending"/>
            <tr class="note">
              <td class="who">
                <xsl:call-template name="person"><xsl:with-param name="first" select="@firstname"/><xsl:with-param name="last" select="@lastname"/></xsl:call-template>
                <xsl:if test="string(@companyname) != ''"><xsl:text> (</xsl:text><xsl:value-of select="@companyname"/><xsl:text>)</xsl:text></xsl:if>
                <br/><xsl:value-of select="translate(substring(@notetime, 1, 16), 'T', ' ')"/>
              </td>
              <td class="text"><xsl:call-template name="lines"><xsl:with-param name="text" select="@notes"/></xsl:call-template></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise><p class="none">There are no notes for this contract.</p></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
