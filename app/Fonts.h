#pragma once
// The design font is Tahoma 8 pt (11 px). A metric-compatible Tahoma (fonts-wine) keeps the
// captions within their designed widths; a CJK font shows the Chinese texts.
void loadDesignFonts();
