<?xml version="1.0" encoding="UTF-8"?>
<!-- A metric's prompt as the text a user reads. Prompts are HTML values: one typed into the
     inspector is kept escaped in a plain-text wrapper element, one written in the HTML editor is
     formatted. The pages and workbooks show neither the markup nor its escapes, and never pass
     the stored HTML on as markup: tags are dropped (a block or break tag leaves a blank), the
     entities of escaped text are decoded, and the blanks are collapsed. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

  <xsl:template name="prompt-text">
    <xsl:param name="value"/>
    <xsl:variable name="untagged">
      <xsl:call-template name="prompt-untag"><xsl:with-param name="text" select="$value"/></xsl:call-template>
    </xsl:variable>
    <xsl:call-template name="prompt-decode"><xsl:with-param name="text" select="normalize-space($untagged)"/></xsl:call-template>
  </xsl:template>

  <xsl:template name="prompt-untag">
    <xsl:param name="text"/>
    <xsl:choose>
      <xsl:when test="contains($text, '&lt;')">
        <xsl:value-of select="substring-before($text, '&lt;')"/>
        <xsl:variable name="tag" select="translate(substring-before(substring-after($text, '&lt;'), '&gt;'),
                                          'ABCDEFGHIJKLMNOPQRSTUVWXYZ/', 'abcdefghijklmnopqrstuvwxyz ')"/>
        <xsl:variable name="name" select="substring-before(concat(normalize-space($tag), ' '), ' ')"/>
        <xsl:if test="contains('|p|br|div|li|ul|ol|tr|td|th|table|h1|h2|h3|h4|h5|h6|blockquote|pre|', concat('|', $name, '|'))">
          <xsl:text> </xsl:text>
        </xsl:if>
        <xsl:call-template name="prompt-untag">
          <xsl:with-param name="text" select="substring-after(substring-after($text, '&lt;'), '&gt;')"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$text"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- &amp; last, so that an escaped entity ("&amp;lt;") stays as written. -->
  <xsl:template name="prompt-decode">
    <xsl:param name="text"/>
    <xsl:variable name="a">
      <xsl:call-template name="prompt-replace">
        <xsl:with-param name="text" select="$text"/><xsl:with-param name="from" select="'&amp;lt;'"/><xsl:with-param name="to" select="'&lt;'"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="b">
      <xsl:call-template name="prompt-replace">
        <xsl:with-param name="text" select="$a"/><xsl:with-param name="from" select="'&amp;gt;'"/><xsl:with-param name="to" select="'&gt;'"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="c">
      <xsl:call-template name="prompt-replace">
        <xsl:with-param name="text" select="$b"/><xsl:with-param name="from" select="'&amp;quot;'"/><xsl:with-param name="to" select="'&quot;'"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="d">
      <xsl:call-template name="prompt-replace">
        <xsl:with-param name="text" select="$c"/><xsl:with-param name="from" select="'&amp;apos;'"/><xsl:with-param name="to">'</xsl:with-param>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="e">
      <xsl:call-template name="prompt-replace">
        <xsl:with-param name="text" select="$d"/><xsl:with-param name="from" select="'&amp;#39;'"/><xsl:with-param name="to">'</xsl:with-param>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="f">
      <xsl:call-template name="prompt-replace">
        <xsl:with-param name="text" select="$e"/><xsl:with-param name="from" select="'&amp;nbsp;'"/><xsl:with-param name="to" select="' '"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:call-template name="prompt-replace">
      <xsl:with-param name="text" select="$f"/><xsl:with-param name="from" select="'&amp;amp;'"/><xsl:with-param name="to" select="'&amp;'"/>
    </xsl:call-template>
  </xsl:template>

  <xsl:template name="prompt-replace">
    <xsl:param name="text"/>
    <xsl:param name="from"/>
    <xsl:param name="to"/>
    <xsl:choose>
      <xsl:when test="contains($text, $from)">
        <xsl:value-of select="concat(substring-before($text, $from), $to)"/>
        <xsl:call-template name="prompt-replace">
          <xsl:with-param name="text" select="substring-after($text, $from)"/>
          <xsl:with-param name="from" select="$from"/>
          <xsl:with-param name="to" select="$to"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$text"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
