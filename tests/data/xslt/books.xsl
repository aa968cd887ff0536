<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html"/>
  <xsl:template match="/">
    <html><body>
      <h1>Books (<xsl:value-of select="count(catalog/book)"/>)</h1>
      <xsl:for-each select="catalog/book">
        <xsl:sort select="title"/>
        <p><xsl:value-of select="title"/>: <xsl:value-of select="price"/></p>
      </xsl:for-each>
      <ul><li>sorted by title</li><li>prices in euros</li></ul>
    </body></html>
  </xsl:template>
</xsl:stylesheet>
