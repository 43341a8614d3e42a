<?xml version="1.0" encoding="UTF-8"?>
<!-- Companies side by side (qn:companycomparison): one column per company, one row per live
     profile field of GSchemaFieldDefinitions, with check boxes as Yes/No, dates as their day and
     attached files by name. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
                exclude-result-prefixes="qn">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:param name="GSchemaFieldDefinitions"/>

  <xsl:template match="/">
    <html>
      <head>
        <title>Compare Companies</title>
        <style type="text/css">
          body { font-family: Tahoma, Arial, sans-serif; font-size: 9pt; margin: 8px; }
          h1 { font-size: 12pt; margin: 0 0 8px 0; }
          table { border-collapse: collapse; }
          td, th { padding: 3px 8px; text-align: left; vertical-align: top; border: 1px solid #d8d8d8; }
          thead th { background: #dde6f0; }
          tbody th { color: #404040; font-weight: normal; background: #f4f6f8; white-space: nowrap; }
          .off { color: #808080; font-style: italic; }
          .none { color: #808080; font-style: italic; }
        </style>
      </head>
      <body>
        <xsl:apply-templates select="qn:companycomparison"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="qn:companycomparison">
    <h1>Compare Companies</h1>
    <xsl:variable name="companies" select="qn:company"/>
    <xsl:choose>
      <xsl:when test="$companies">
        <table>
          <thead>
            <tr>
              <th>Company</th>
              <xsl:for-each select="$companies"><th><xsl:value-of select="@name"/></th></xsl:for-each>
            </tr>
          </thead>
          <tbody>
            <tr>
              <th>Company Type</th>
              <xsl:for-each select="$companies">
                <td><xsl:choose><xsl:when test="@permissionusertypeid = '0'">Sponsor</xsl:when><xsl:otherwise>Bidder</xsl:otherwise></xsl:choose></td>
              </xsl:for-each>
            </tr>
            <tr>
              <th>Active</th>
              <xsl:for-each select="$companies">
                <td><xsl:choose><xsl:when test="@isenabled = '1' or @isenabled = 'true'">Yes</xsl:when><xsl:otherwise><span class="off">No</span></xsl:otherwise></xsl:choose></td>
              </xsl:for-each>
            </tr>
            <xsl:for-each select="$GSchemaFieldDefinitions/qn:schemafielddefinition[not(@isdeleted = '1' or @isdeleted = 'true')]">
              <xsl:variable name="field" select="concat('Field_', @schemafielddefinitionid)"/>
              <xsl:variable name="type" select="string(@schemafieldtypeid)"/>
              <tr>
                <th><xsl:value-of select="@displayname"/><xsl:if test="not(string(@displayname))"><xsl:value-of select="@fieldname"/></xsl:if></th>
                <xsl:for-each select="$companies">
                  <xsl:variable name="quick" select="qn:quickschemainstance"/>
                  <xsl:variable name="value" select="string($quick/@*[name() = $field])"/>
                  <td>
                    <xsl:choose>
                      <xsl:when test="$type = '11'">
                        <xsl:for-each select="$quick/qn:quickschemadocument[@fieldname = $field]">
                          <div><xsl:value-of select="@filename"/></div>
                        </xsl:for-each>
                      </xsl:when>
                      <xsl:when test="$value = ''"/>
                      <xsl:when test="$type = '2'">
                        <xsl:choose><xsl:when test="$value = '1' or $value = 'true'">Yes</xsl:when><xsl:otherwise>No</xsl:otherwise></xsl:choose>
                      </xsl:when>
                      <xsl:when test="$type = '7'"><xsl:value-of select="substring($value, 1, 10)"/></xsl:when>
                      <xsl:otherwise><xsl:value-of select="$value"/></xsl:otherwise>
                    </xsl:choose>
                  </td>
                </xsl:for-each>
              </tr>
            </xsl:for-each>
          </tbody>
        </table>
      </xsl:when>
      <xsl:otherwise><p class="none">No companies to compare.</p></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
