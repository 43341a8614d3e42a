<?xml version="1.0" encoding="UTF-8"?>
<!-- Survey response management's weighted scores: one row per checked respondent, one column per
     section with the respondent's share of the section (the evaluators' scores by their effective
     weights, over the items' maximum scores), and the total: the sections' shares by their
     effective weights, scaled to the total score and rounded to the significant digits. A bar
     chart shows the totals. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" xmlns:eq="quarnel-questionnaire-1.0" xmlns:gr="quarnel-graph"
    exclude-result-prefixes="qn eq">
  <xsl:include href="ReportCommon.xsl"/>
  <xsl:output method="html" encoding="UTF-8"/>

  <xsl:template match="/">
    <xsl:apply-templates select="(//eq:questionnaire)[1]"/>
  </xsl:template>

  <xsl:template name="Total">
    <xsl:param name="Sections"/>
    <xsl:param name="Respondent"/>
    <xsl:param name="Sum" select="0"/>
    <xsl:choose>
      <xsl:when test="not($Sections)"><xsl:value-of select="$Sum * $TotalScore div 100"/></xsl:when>
      <xsl:otherwise>
        <xsl:variable name="share">
          <xsl:call-template name="SectionShare">
            <xsl:with-param name="Items" select="$Sections[1]/*[(self::eq:question or self::eq:table) and (@canscore = '1' or @canautoscore = '1')]"/>
            <xsl:with-param name="Respondent" select="$Respondent"/>
            <xsl:with-param name="Weights" select="$Sections[1]/eq:effectiveweights/eq:effectiveweight"/>
          </xsl:call-template>
        </xsl:variable>
        <xsl:call-template name="Total">
          <xsl:with-param name="Sections" select="$Sections[position() &gt; 1]"/>
          <xsl:with-param name="Respondent" select="$Respondent"/>
          <xsl:with-param name="Sum" select="$Sum + $share * $Sections[1]/eq:effectiveweights/@sectionweight"/>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="eq:questionnaire">
    <xsl:variable name="survey" select="."/>
    <xsl:variable name="sections" select="eq:sections/eq:section[eq:question or eq:table]"/>
    <xsl:variable name="respondents" select="qn:attendees/qn:attendee[@eventattendeeid = $survey//eq:answer/@eventattendeeid]"/>
    <html>
      <xsl:call-template name="Head"/>
      <body>
        <h1><xsl:value-of select="@name"/>: weighted scores</h1>
        <p class="hint">Total score <xsl:value-of select="$TotalScore"/>; evaluators:
          <xsl:for-each select="qn:attendees/qn:attendee[not(@eventattendeeid = $survey//eq:answer/@eventattendeeid)]">
            <xsl:if test="position() &gt; 1">, </xsl:if>
            <xsl:value-of select="concat(@firstname, ' ', @lastname)"/>
          </xsl:for-each>
        </p>
        <xsl:choose>
          <xsl:when test="not($respondents)"><p class="empty">No respondent is checked.</p></xsl:when>
          <xsl:otherwise>
            <table class="report">
              <tr>
                <th>Respondent</th><th>Company</th>
                <xsl:for-each select="$sections">
                  <th><xsl:value-of select="concat(@number, '. ', @name)"/> (<xsl:call-template name="Number"><xsl:with-param name="Value" select="eq:effectiveweights/@sectionweight"/></xsl:call-template>%)</th>
                </xsl:for-each>
                <th>Total</th>
              </tr>
              <xsl:for-each select="$respondents">
                <xsl:variable name="id" select="@eventattendeeid"/>
                <tr>
                  <td><xsl:value-of select="concat(@firstname, ' ', @lastname)"/></td>
                  <td><xsl:value-of select="@companyname"/></td>
                  <xsl:for-each select="$sections">
                    <td>
                      <xsl:call-template name="Number">
                        <xsl:with-param name="Value">
                          <xsl:variable name="share">
                            <xsl:call-template name="SectionShare">
                              <xsl:with-param name="Items" select="*[(self::eq:question or self::eq:table) and (@canscore = '1' or @canautoscore = '1')]"/>
                              <xsl:with-param name="Respondent" select="$id"/>
                              <xsl:with-param name="Weights" select="eq:effectiveweights/eq:effectiveweight"/>
                            </xsl:call-template>
                          </xsl:variable>
                          <xsl:value-of select="$share * 100"/>
                        </xsl:with-param>
                      </xsl:call-template>
                      <xsl:text>%</xsl:text>
                    </td>
                  </xsl:for-each>
                  <td class="number">
                    <xsl:call-template name="Number">
                      <xsl:with-param name="Value">
                        <xsl:call-template name="Total">
                          <xsl:with-param name="Sections" select="$sections"/>
                          <xsl:with-param name="Respondent" select="$id"/>
                        </xsl:call-template>
                      </xsl:with-param>
                    </xsl:call-template>
                  </td>
                </tr>
              </xsl:for-each>
            </table>
            <xsl:if test="$GraphImagesPath != ''">
              <gr:graph filename="surveyscores.png" width="520" height="240" title="Weighted totals">
                <gr:series type="bar" title="Total" color="#336699">
                  <gr:data>
                    <xsl:for-each select="$respondents">
                      <xsl:variable name="total">
                        <xsl:call-template name="Total">
                          <xsl:with-param name="Sections" select="$sections"/>
                          <xsl:with-param name="Respondent" select="@eventattendeeid"/>
                        </xsl:call-template>
                      </xsl:variable>
                      <gr:value name="{concat(@firstname, ' ', @lastname)}" value="{round($total * $SignificantDigitsMultiplier) div $SignificantDigitsMultiplier}"/>
                    </xsl:for-each>
                  </gr:data>
                </gr:series>
              </gr:graph>
              <p><img src="{concat($GraphImagesPath, 'surveyscores.png')}" alt=""/></p>
            </xsl:if>
          </xsl:otherwise>
        </xsl:choose>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
