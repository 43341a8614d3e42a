<?xml version="1.0" encoding="UTF-8"?>
<!-- Survey response management's answer report: for each checked question of each section its
     checked respondents' answers and comments, with each checked evaluator's score and comment and
     the score weighted by the evaluators' effective weights of the section. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" xmlns:eq="quarnel-questionnaire-1.0" exclude-result-prefixes="qn eq">
  <xsl:include href="ReportCommon.xsl"/>
  <xsl:output method="html" encoding="UTF-8"/>

  <xsl:template match="/">
    <xsl:apply-templates select="(//eq:questionnaire)[1]"/>
  </xsl:template>

  <xsl:template match="eq:questionnaire">
    <xsl:variable name="survey" select="."/>
    <html>
      <xsl:call-template name="Head"/>
      <body>
        <h1><xsl:value-of select="@name"/>: responses</h1>
        <xsl:if test="not(.//eq:answer)"><p class="empty">No respondent or question is checked.</p></xsl:if>
        <xsl:for-each select="eq:sections/eq:section[eq:question or eq:table]">
          <xsl:variable name="weights" select="eq:effectiveweights/eq:effectiveweight"/>
          <h2>
            <xsl:value-of select="concat(@number, '. ', @name)"/>
            <span class="hint"> (section weight <xsl:call-template name="Number"><xsl:with-param name="Value" select="eq:effectiveweights/@sectionweight"/></xsl:call-template>%)</span>
          </h2>
          <xsl:for-each select="eq:question | eq:table">
            <!-- Scores only where the item is scored. -->
            <xsl:variable name="shown" select="$weights[(current()/@canscore = '1') or (current()/@canautoscore = '1')]"/>
            <div class="question">
              <span class="number"><xsl:value-of select="@number"/></span>
              <xsl:call-template name="ItemText"/>
              <table class="report">
                <tr>
                  <th>Respondent</th><th>Answer</th><th>Comment</th>
                  <xsl:for-each select="$shown">
                    <th><xsl:call-template name="AttendeeName"><xsl:with-param name="Survey" select="$survey"/></xsl:call-template>
                      (<xsl:call-template name="Number"><xsl:with-param name="Value" select="@weight"/></xsl:call-template>%)</th>
                  </xsl:for-each>
                  <xsl:if test="$shown"><th>Weighted</th></xsl:if>
                </tr>
                <xsl:for-each select="eq:answer">
                  <tr>
                    <td><xsl:call-template name="AttendeeName"><xsl:with-param name="Survey" select="$survey"/></xsl:call-template></td>
                    <td><xsl:call-template name="AnswerText"><xsl:with-param name="Survey" select="$survey"/></xsl:call-template></td>
                    <td><xsl:value-of select="@comment"/></td>
                    <xsl:variable name="answer" select="."/>
                    <xsl:for-each select="$shown">
                      <xsl:variable name="score" select="$answer/eq:evalscore[@eventattendeeid = current()/@eventattendeeid]"/>
                      <td>
                        <xsl:value-of select="$score/@score"/>
                        <xsl:if test="$score/@comment != ''"><div class="comment"><xsl:value-of select="$score/@comment"/></div></xsl:if>
                      </td>
                    </xsl:for-each>
                    <xsl:if test="$shown">
                      <td>
                        <xsl:call-template name="Number">
                          <xsl:with-param name="Value">
                            <xsl:call-template name="WeightedScore">
                              <xsl:with-param name="Answer" select="."/>
                              <xsl:with-param name="Weights" select="$shown"/>
                            </xsl:call-template>
                          </xsl:with-param>
                        </xsl:call-template>
                      </td>
                    </xsl:if>
                  </tr>
                </xsl:for-each>
              </table>
            </div>
          </xsl:for-each>
        </xsl:for-each>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
