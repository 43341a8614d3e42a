<?xml version="1.0" encoding="UTF-8"?>
<!-- Amounts in their currency, as the program's own lists write them: the symbol before the amount
     when the currency says so (currencybeforeamount 1), else after it, else the currency's code
     after it; thousands grouped; the decimals of the nearest significantdigits (the lot's, its
     group's, the project's), two when none names them. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">

  <!-- value: the amount as the service sends it (a dot before the decimals); currency: the element
       carrying the currency (a lot, or a project). Text that is no number is shown as it stands. -->
  <xsl:template name="amount">
    <xsl:param name="value"/>
    <xsl:param name="currency"/>
    <xsl:choose>
      <xsl:when test="string($value) = '' or string(number($value)) = 'NaN'"><xsl:value-of select="$value"/></xsl:when>
      <xsl:otherwise>
        <xsl:variable name="named" select="$currency/ancestor-or-self::*[string(@significantdigits) != ''][1]/@significantdigits"/>
        <xsl:variable name="digits">
          <xsl:choose>
            <xsl:when test="string(number($named)) != 'NaN' and $named &gt;= 0 and $named &lt;= 8"><xsl:value-of select="floor($named)"/></xsl:when>
            <xsl:otherwise>2</xsl:otherwise>
          </xsl:choose>
        </xsl:variable>
        <xsl:variable name="pattern">
          <xsl:text>#,##0</xsl:text>
          <xsl:if test="$digits &gt; 0"><xsl:value-of select="substring('.00000000', 1, $digits + 1)"/></xsl:if>
        </xsl:variable>
        <xsl:variable name="text" select="format-number($value, $pattern)"/>
        <xsl:variable name="symbol" select="string($currency/@currencysymbol)"/>
        <xsl:choose>
          <xsl:when test="$symbol != '' and string($currency/@currencybeforeamount) = '1'"><xsl:value-of select="concat($symbol, $text)"/></xsl:when>
          <xsl:when test="$symbol != ''"><xsl:value-of select="concat($text, ' ', $symbol)"/></xsl:when>
          <xsl:when test="string($currency/@currencycode) != ''"><xsl:value-of select="concat($text, ' ', $currency/@currencycode)"/></xsl:when>
          <xsl:otherwise><xsl:value-of select="$text"/></xsl:otherwise>
        </xsl:choose>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
