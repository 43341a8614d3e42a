<?xml version="1.0" encoding="UTF-8"?>
<!-- A contract trigger (qn:contracttrigger), or a contract's whole trigger list
     (qn:contracttriggers): what it does, whom it addresses and when it runs. Field names come
     from the contract types' schemas (GContractTypes) and the field definitions
     (GSchemaFieldDefinitions). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
                exclude-result-prefixes="qn">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:param name="GContractTypes"/>
  <xsl:param name="GSchemaFieldDefinitions"/>

  <xsl:template match="/">
    <html>
      <head>
        <title>Contract Triggers</title>
        <style type="text/css">
          body { font-family: Tahoma, Arial, sans-serif; font-size: 9pt; margin: 8px; }
          h1 { font-size: 11pt; margin: 0 0 6px 0; }
          h2 { font-size: 9pt; background: #dde6f0; padding: 3px 6px; margin: 10px 0 4px 0; }
          table { border-collapse: collapse; margin-bottom: 6px; }
          td, th { padding: 2px 8px; text-align: left; border-bottom: 1px solid #e4e4e4; vertical-align: top; }
          .off { color: #808080; font-style: italic; }
        </style>
      </head>
      <body>
        <xsl:apply-templates select="qn:contracttrigger | qn:contracttriggers"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template name="fieldname">
    <xsl:param name="schemafieldid"/>
    <xsl:variable name="definitionId"
                  select="($GContractTypes//qn:schemafield[@schemafieldid = $schemafieldid])[1]/@schemafielddefinitionid"/>
    <!-- The name users know the field by; the internal name only for a field without one. -->
    <xsl:variable name="definition"
                  select="($GSchemaFieldDefinitions//qn:schemafielddefinition[@schemafielddefinitionid = $definitionId])[1]"/>
    <xsl:choose>
      <xsl:when test="string($definition/@displayname) != ''"><xsl:value-of select="$definition/@displayname"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="$definition/@fieldname"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="qn:contracttriggers">
    <h1>Contract Triggers</h1>
    <xsl:variable name="shown" select="qn:contracttrigger[not(@isdeleted = '1' or @isdeleted = 'true')]"/>
    <xsl:choose>
      <xsl:when test="$shown">
        <xsl:apply-templates select="$shown">
          <xsl:sort select="@contracttriggertypeid" data-type="number"/>
        </xsl:apply-templates>
      </xsl:when>
      <xsl:otherwise><p>There are no triggers.</p></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="qn:contracttrigger">
    <xsl:variable name="levels" select="number(concat('0', @extendedattendeelevel))"/>
    <h2>
      <xsl:choose>
        <xsl:when test="@contracttriggertypeid = '1'">Set the Contract Label</xsl:when>
        <xsl:when test="@contracttriggertypeid = '2'">Change a Field Value</xsl:when>
        <xsl:otherwise>Send an E-mail</xsl:otherwise>
      </xsl:choose>
    </h2>
    <table>
      <tr>
        <td>Status</td>
        <td>
          <xsl:choose>
            <xsl:when test="@isenabled = '0' or @isenabled = 'false'"><span class="off">Disabled</span></xsl:when>
            <xsl:otherwise>Enabled</xsl:otherwise>
          </xsl:choose>
        </td>
      </tr>
      <xsl:choose>
        <xsl:when test="@contracttriggertypeid = '1'">
          <tr>
            <td>Label</td>
            <td>
              <xsl:choose>
                <xsl:when test="@contractusertagid = '1'">To-Do</xsl:when>
                <xsl:when test="@contractusertagid = '2'">Important</xsl:when>
                <xsl:otherwise>(none)</xsl:otherwise>
              </xsl:choose>
            </td>
          </tr>
        </xsl:when>
        <xsl:when test="@contracttriggertypeid = '2'">
          <tr>
            <td>Field</td>
            <td>
              <xsl:call-template name="fieldname"><xsl:with-param name="schemafieldid" select="@schemafieldid"/></xsl:call-template>
            </td>
          </tr>
          <tr>
            <td>New value</td>
            <td>
              <xsl:value-of select="@shorttextvalue"/><xsl:value-of select="@longtextvalue"/>
              <xsl:value-of select="@integervalue"/><xsl:value-of select="@decimalvalue"/>
              <xsl:value-of select="substring(@datevalue, 1, 10)"/>
              <xsl:if test="@bitvalue != ''">
                <xsl:choose><xsl:when test="@bitvalue = '1' or @bitvalue = 'true'">Yes</xsl:when><xsl:otherwise>No</xsl:otherwise></xsl:choose>
              </xsl:if>
              <xsl:if test="@schemafielddefinitionoptionid != ''">
                <xsl:value-of select="($GSchemaFieldDefinitions//qn:schemafielddefinitionoption[@schemafielddefinitionoptionid = current()/@schemafielddefinitionoptionid])[1]/@optionvalue"/>
              </xsl:if>
            </td>
          </tr>
        </xsl:when>
        <xsl:otherwise>
          <tr><td>E-mail</td><td><xsl:value-of select="qn:emaildocument/@subject"/></td></tr>
        </xsl:otherwise>
      </xsl:choose>
      <xsl:if test="not(@contracttriggertypeid = '2')">
        <tr>
          <td>Attendees</td>
          <td>
            <xsl:if test="floor($levels div 1) mod 2 = 1"><div>Contract Owner</div></xsl:if>
            <xsl:if test="floor($levels div 2) mod 2 = 1"><div>All Attendees</div></xsl:if>
            <xsl:if test="floor($levels div 4) mod 2 = 1"><div>All Internal Attendees</div></xsl:if>
            <xsl:if test="floor($levels div 8) mod 2 = 1"><div>All External Attendees</div></xsl:if>
            <xsl:for-each select="qn:contracttriggerattendees/qn:contracttriggerattendee[not(@isdeleted = '1' or @isdeleted = 'true')]">
              <div>
                <xsl:choose>
                  <xsl:when test="@emailaddress != ''"><xsl:value-of select="@emailaddress"/></xsl:when>
                  <xsl:otherwise>Contract attendee</xsl:otherwise>
                </xsl:choose>
              </div>
            </xsl:for-each>
          </td>
        </tr>
      </xsl:if>
    </table>
    <xsl:variable name="times" select="qn:contracttriggertimes/qn:contracttriggertime[not(@isdeleted = '1' or @isdeleted = 'true')]"/>
    <xsl:choose>
      <xsl:when test="$times">
        <table>
          <tr><th>When</th><th>Time field</th><th>Enabled</th><th>Executed</th></tr>
          <xsl:for-each select="$times">
            <xsl:variable name="span" select="number(@timespan)"/>
            <xsl:variable name="abs" select="$span * (1 - 2 * ($span &lt; 0))"/>
            <tr>
              <td>
                <xsl:choose>
                  <xsl:when test="@timetype = '4'"><xsl:value-of select="round($abs div 30 * 100) div 100"/> month(s)</xsl:when>
                  <xsl:otherwise><xsl:value-of select="$abs"/> day(s)</xsl:otherwise>
                </xsl:choose>
                <xsl:choose>
                  <xsl:when test="$span &gt; 0"> after</xsl:when>
                  <xsl:otherwise> before</xsl:otherwise>
                </xsl:choose>
              </td>
              <td>
                <xsl:call-template name="fieldname"><xsl:with-param name="schemafieldid" select="@schemafieldid"/></xsl:call-template>
              </td>
              <td><xsl:choose><xsl:when test="@isenabled = '0' or @isenabled = 'false'">No</xsl:when><xsl:otherwise>Yes</xsl:otherwise></xsl:choose></td>
              <td><qn:process type="datetime"><xsl:value-of select="@executeddatetime"/></qn:process></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:when test="@received = '1' or @received = 'true'"><p>No execution times.</p></xsl:when>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
