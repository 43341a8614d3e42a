<?xml version="1.0" encoding="UTF-8"?>
<!-- The list of a schema type's custom field definitions, for print preview and the exports: the
     definitions document (qn:schemafielddefinitions, display names already on one line, minimum
     and maximum in the user's number format) with title and currentdatetime on its root; the
     parameter AFieldsOwner names the module the fields belong to. Deleted definitions are left
     out. Each definition is one table row, so the spreadsheet export gives one row per field. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:output method="html" encoding="UTF-8" indent="no"/>
  <xsl:param name="AFieldsOwner"/>

  <xsl:variable name="types" select="'Short Text|Long Text|Check Box|Radio Group|Dropdown Box|Integer|Numeric|Date Time|Tree|Check List|Statement|Attachment|Sequence|'"/>

  <xsl:template match="/">
    <xsl:apply-templates select="qn:schemafielddefinitions"/>
  </xsl:template>

  <xsl:template name="typename">
    <xsl:param name="list" select="$types"/>
    <xsl:param name="n"/>
    <xsl:choose>
      <xsl:when test="$n &lt;= 0"><xsl:value-of select="substring-before($list, '|')"/></xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="typename">
          <xsl:with-param name="list" select="substring-after($list, '|')"/>
          <xsl:with-param name="n" select="$n - 1"/>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="qn:schemafielddefinitions">
    <html>
      <head>
        <title><xsl:value-of select="@title"/></title>
        <link rel="stylesheet" type="text/css" href="schemafielddefinitionslisting.css"/>
      </head>
      <body>
        <h1 class="Title"><xsl:value-of select="@title"/></h1>
        <p class="Owner">
          <span id="FieldsOwner"><xsl:value-of select="$AFieldsOwner"/></span>
          <xsl:text> &#8212; </xsl:text>
          <span id="CurrentDateTime"><xsl:value-of select="@currentdatetime"/></span>
        </p>
        <table class="Definitions" id="Definitions">
          <tr>
            <th>Field Name</th><th>Field Type</th><th>Display Name</th><th>Required</th>
            <th>Minimum</th><th>Maximum</th><th>Field Width</th><th>Default Value</th><th>Format</th>
          </tr>
          <xsl:for-each select="qn:schemafielddefinition[@isdeleted = '0']">
            <tr>
              <xsl:if test="@isrequiredforschematype = '1'"><xsl:attribute name="class">Required</xsl:attribute></xsl:if>
              <td><xsl:value-of select="@fieldname"/></td>
              <td>
                <xsl:call-template name="typename">
                  <xsl:with-param name="n" select="number(@schemafieldtypeid)"/>
                </xsl:call-template>
              </td>
              <td><xsl:value-of select="@displayname"/></td>
              <td>
                <xsl:choose>
                  <xsl:when test="@isrequiredforschematype = '1'">Yes</xsl:when>
                  <xsl:otherwise>No</xsl:otherwise>
                </xsl:choose>
              </td>
              <td class="Number"><xsl:value-of select="@minimum"/></td>
              <td class="Number"><xsl:value-of select="@maximum"/></td>
              <td class="Number"><xsl:value-of select="@fieldwidth"/></td>
              <td><xsl:value-of select="@defaultvalue"/></td>
              <td><xsl:value-of select="@numericfieldformat"/></td>
            </tr>
          </xsl:for-each>
        </table>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
