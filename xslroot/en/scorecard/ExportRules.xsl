<?xml version="1.0" encoding="UTF-8"?>
<!-- A calculated metric's rules as a workbook description: a header row with the import's
     column captions, then one row per live rule in list order. Temporary rules stay out. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:qn="quarnel-node-2.2" xmlns:ex="quarnel-excel-1.0">
  <xsl:output method="xml" encoding="UTF-8"/>

  <xsl:template match="/">
    <xsl:apply-templates select="qn:scorecardmetricdefinition"/>
  </xsl:template>

  <xsl:template name="operator">
    <xsl:choose>
      <xsl:when test="@conditionoperator = '0'">=</xsl:when>
      <xsl:when test="@conditionoperator = '1'">!=</xsl:when>
      <xsl:when test="@conditionoperator = '2'">&gt;</xsl:when>
      <xsl:when test="@conditionoperator = '3'">&gt;=</xsl:when>
      <xsl:when test="@conditionoperator = '4'">&lt;</xsl:when>
      <xsl:when test="@conditionoperator = '5'">&lt;=</xsl:when>
      <xsl:when test="@conditionoperator = '6'">is undefined</xsl:when>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="qn:scorecardmetricdefinition">
    <root>
      <ex:workbook>
        <ex:worksheet name="Rules">
          <ex:cell row="1" col="1" value="Condition" font-weight="bold" width="30"/>
          <ex:cell row="1" col="2" value="Operator" font-weight="bold" width="14"/>
          <ex:cell row="1" col="3" value="Condition Value" font-weight="bold" width="24"/>
          <ex:cell row="1" col="4" value="Result Field Name" font-weight="bold" width="24"/>
          <ex:cell row="1" col="5" value="Result Value" font-weight="bold" width="30"/>
          <xsl:for-each select="qn:scorecardmetricdefinitionrules/qn:scorecardmetricdefinitionrule[not(@isdeleted = '1') and not(@istemporary = '1')]">
            <xsl:sort select="@sortorder" data-type="number"/>
            <xsl:variable name="row" select="position() + 1"/>
            <ex:cell row="{$row}" col="1" value="{@conditionformula}" type="string"/>
            <ex:cell row="{$row}" col="2" type="string">
              <xsl:attribute name="value"><xsl:call-template name="operator"/></xsl:attribute>
            </ex:cell>
            <ex:cell row="{$row}" col="3" value="{@conditionvalueformula}" type="string"/>
            <ex:cell row="{$row}" col="4" value="{@resultvariable}" type="string"/>
            <ex:cell row="{$row}" col="5" value="{@resultformula}" type="string"/>
          </xsl:for-each>
        </ex:worksheet>
      </ex:workbook>
    </root>
  </xsl:template>
</xsl:stylesheet>
