// The built-in interface words of English, German, Dutch, Swedish and Danish.
#include "core/words/words_builtin.h"

// Five tables of interface words are built here at compile time, one per language, each from a
// plain list of UTF-16 literals passed through qm::BuiltinWords. A string carries no key: its
// place in the list ties it to its message, so the fifth is the CVMSG_CANCEL text in each table.
// All five lists hold 149 strings in the same order, and a message added, removed or moved must
// change at the same place in all of them. The trailing CVMSG names are comments, so the compiler
// cannot notice two swapped strings. constinit rejects run-time initialisation, so the tables are
// ready before any dynamic initialiser runs.
constinit const qm::TBuiltinWords qm::kEnglishWords = qm::BuiltinWords({
    u"Preview",                                                               // CVMSG_PREVIEW
    u"Original",                                                              // CVMSG_SOURCE
    u"Result",                                                                // CVMSG_RESULT
    u"OK",                                                                    // CVMSG_OK
    u"Cancel",                                                                // CVMSG_CANCEL
    u"Lock preview",                                                          // CVMSG_LOCKPREVIEW
    u"Copy Result to Original",                                               // CVMSG_COPYRESULTTOSOURCE
    u"Contrast",                                                              // CVMSG_CONTRAST
    u"Brightness",                                                            // CVMSG_BRIGHTNESS
    u"Hue",                                                                   // CVMSG_HUE
    u"Saturation",                                                            // CVMSG_SATURATION
    u"Value",                                                                 // CVMSG_VALUE
    u"Base color",                                                            // CVMSG_BASECOLOR
    u"New color",                                                             // CVMSG_NEWCOLOR
    u"Luminosity",                                                            // CVMSG_LUMINOSITY
    u"Red",                                                                   // CVMSG_RED
    u"Green",                                                                 // CVMSG_GREEN
    u"Blue",                                                                  // CVMSG_BLUE
    u"Filter values",                                                         // CVMSG_FILTERVALUES
    u"Presets",                                                               // CVMSG_PRESETS
    u"Divisor",                                                               // CVMSG_DIVISOR
    u"Load",                                                                  // CVMSG_LOAD
    u"Save",                                                                  // CVMSG_SAVE
    u"Equalization",                                                          // CVMSG_EQUALIZATION
    u"Threshold",                                                             // CVMSG_THRESHOLD
    u"Equalize",                                                              // CVMSG_EQUALIZE
    u"Histogram",                                                             // CVMSG_HISTOGRAM
    u"Gray",                                                                  // CVMSG_GRAY
    u"Light",                                                                 // CVMSG_LIGHT
    u"Left",                                                                  // CVMSG_LEFT
    u"Top",                                                                   // CVMSG_TOP
    u"Width",                                                                 // CVMSG_WIDTH
    u"Height",                                                                // CVMSG_HEIGHT
    u"Color",                                                                 // CVMSG_COLOR
    u"Original image quantity",                                               // CVMSG_SOURCEIMAGEQUANTITY
    u"Lens",                                                                  // CVMSG_LENS
    u"Refraction",                                                            // CVMSG_REFRACTION
    u"Parameters Preview",                                                    // CVMSG_PARAMETERSPREVIEW
    u"Quality",                                                               // CVMSG_QUALITY
    u"DCT method",                                                            // CVMSG_DCTMETHOD
    u"Smoothing factor",                                                      // CVMSG_SMOOTHINGFACTOR
    u"Gray scale",                                                            // CVMSG_GRAYSCALE
    u"Optimal Huffman",                                                       // CVMSG_OPTIMALHUFFMAN
    u"Original size",                                                         // CVMSG_ORIGINALSIZE
    u"Compressed size",                                                       // CVMSG_COMPRESSEDSIZE
    u"Advanced",                                                              // CVMSG_ADVANCED
    u"Progressive",                                                           // CVMSG_PROGRESSIVE
    u"Compression",                                                           // CVMSG_COMPRESSION
    u"Image index",                                                           // CVMSG_IMAGEINDEX
    u"Photometric",                                                           // CVMSG_PHOTOMETRIC
    u"Scanned document info",                                                 // CVMSG_SCANNDEDDOCUMENTINFO
    u"Name",                                                                  // CVMSG_NAME
    u"Description",                                                           // CVMSG_DESCRIPTION
    u"Page name",                                                             // CVMSG_PAGENAME
    u"Page number",                                                           // CVMSG_PAGENUMBER
    u"of",                                                                    // CVMSG_OF
    u"Horiz. Position (inch)",                                                // CVMSG_HORIZPOSITIONINCH
    u"Vert. Position (inch)",                                                 // CVMSG_VERTPOSITIONINCH
    u"Colors",                                                                // CVMSG_COLORS
    u"Transparent",                                                           // CVMSG_TRANSPARENT
    u"Transparent color",                                                     // CVMSG_TRANSPARENTCOLOR
    u"Interlaced",                                                            // CVMSG_INTERLACED
    u"Background",                                                            // CVMSG_BACKGROUND
    u"Horiz. Position",                                                       // CVMSG_HORIZPOSITION
    u"Vert. Position",                                                        // CVMSG_VERTPOSITION
    u"Delay time",                                                            // CVMSG_DELAYTIME
    u"Filter",                                                                // CVMSG_FILTER
    u"Wave",                                                                  // CVMSG_WAVE
    u"Amplitude",                                                             // CVMSG_AMPLITUDE
    u"Wave length",                                                           // CVMSG_WAVELENGTH
    u"Phase",                                                                 // CVMSG_PHASE
    u"Reflective",                                                            // CVMSG_REFLECTIVE
    u"User filter",                                                           // CVMSG_USERFILTER
    u"Morphing filters",                                                      // CVMSG_MORPHFILTER
    u"Window size",                                                           // CVMSG_WINDOWSIZE
    u"Maximum",                                                               // CVMSG_MAXIMUM
    u"Minimum",                                                               // CVMSG_MINIMUM
    u"Opening",                                                               // CVMSG_OPEN
    u"Closing",                                                               // CVMSG_CLOSE
    u"Rotate",                                                                // CVMSG_ROTATE
    u"Flip",                                                                  // CVMSG_FLIP
    u"Horizontal",                                                            // CVMSG_FLIPHOR
    u"Vertical",                                                              // CVMSG_FLIPVER
    u"Frequency domain image",                                                // CVMSG_FREQUENCYDOMAINIMAGE
    u"Select the region to clean",                                            // CVMSG_SELECTTHEREGIONTOCLEAR
    u"Clear",                                                                 // CVMSG_CLEAR
    u"Reset",                                                                 // CVMSG_RESET
    u"Animate",                                                               // CVMSG_ANIMATE
    u"Load filter",                                                           // CVMSG_LOADFILTER
    u"Save filter",                                                           // CVMSG_SAVEFILTER
    u"Bump map",                                                              // CVMSG_BUMPMAP
    u"Print",                                                                 // CVMSG_PRINT
    u"Margins",                                                               // CVMSG_MARGINS
    u"inches",                                                                // CVMSG_INCHES
    u"Right",                                                                 // CVMSG_RIGHT
    u"Bottom",                                                                // CVMSG_BOTTOM
    u"Position",                                                              // CVMSG_POSITION
    u"Size",                                                                  // CVMSG_SIZE
    u"Normal",                                                                // CVMSG_NORMAL
    u"Fit to page",                                                           // CVMSG_FITTOPAGE
    u"Stretch to page",                                                       // CVMSG_STRETCHTOPAGE
    u"Specified size",                                                        // CVMSG_SPECIFIEDSIZE
    u"Gamma correction",                                                      // CVMSG_GAMMACORRECTION
    u"Value",                                                                 // CVMSG_VALUE2
    u"Print Setup",                                                           // CVMSG_PRINTSETUP
    u"Left Margin",                                                           // CVMSG_LEFTMARGIN
    u"Top Margin",                                                            // CVMSG_TOPMARGIN
    u"Right Margin",                                                          // CVMSG_RIGHTMARGIN
    u"Bottom Margin",                                                         // CVMSG_BOTTOMMARGIN
    u"Location/size",                                                         // CVMSG_LOCATIONSIZE
    u"Top Left",                                                              // CVMSG_TOPLEFT
    u"Top Center",                                                            // CVMSG_TOPCENTER
    u"Top Right",                                                             // CVMSG_TOPRIGHT
    u"Center Left",                                                           // CVMSG_CENTERLEFT
    u"Center",                                                                // CVMSG_CENTER
    u"Center Right",                                                          // CVMSG_CENTERRIGHT
    u"Bottom Left",                                                           // CVMSG_BOTTOMLEFT
    u"Bottom Center",                                                         // CVMSG_BOTTOMCENTER
    u"Bottom Right",                                                          // CVMSG_BOTTOMRIGHT
    u"Close",                                                                 // CVMSG_CLOSE2
    u"Apply",                                                                 // CVMSG_APPLY
    u"Measure Units",                                                         // CVMSG_MEASUREUNITS
    u"Units",                                                                 // CVMSG_UNITS
    u"Rate",                                                                  // CVMSG_RATE
    u"All graphics",                                                          // CVMSG_ALLGRAPHICS
    u"Video for Windows",                                                     // CVMSG_VIDEOFORWINDOWS
    u"File",                                                                  // CVMSG_FILE
    u"Mem",                                                                   // CVMSG_MEM
    u"Automatically updates your preview with the changes you have selected", // CVMSG_LOCKPREVIEWHINT
    u"Print All",                                                             // CVMSG_PRINTALL
    u"Print Selected",                                                        // CVMSG_PRINTSELECTED
    u"Common Graphic Files",                                                  // CVMSG_COMMONGRAPHICFILES
    u"All Files",                                                             // CVMSG_ALLFILES
    u"HSV",                                                                   // CVMSG_HSV
    u"HSL",                                                                   // CVMSG_HSL
    u"RGB",                                                                   // CVMSG_RGB
    u"FFT",                                                                   // CVMSG_FFT
    u"Sharpen",                                                               // CVMSG_SHARPEN
    u"Channels",                                                              // CVMSG_CHANNELS
    u"pixel",                                                                 // CVMSG_PIXEL
    u"frames",                                                                // CVMSG_FRAMES
    u"bit",                                                                   // CVMSG_BIT
    u"byte",                                                                  // CVMSG_BYTE
    u"dpi",                                                                   // CVMSG_DPI
    u"KB",                                                                    // CVMSG_KB
    u"Fit",                                                                   // CVMSG_FIT
    u"Uncompressed",                                                          // CVMSG_UNCOMPRESSED

    u"Margins are held to what fits on the paper", // CVMSG_MARGINSHELD
    u"The margins leave no room on the paper",     // CVMSG_NOROOMONPAPER
});

// Messages that share an English word can part here, so translate by message and not by English
// text: CVMSG_VALUE is "Helligkeitswert" but CVMSG_VALUE2 is plain "Wert", though English has
// "Value" for both. Likewise CVMSG_CLOSE, paired with CVMSG_OPEN among the morphological filter
// words, is the noun "Schließung", while CVMSG_CLOSE2 is the verb "Schließen".
// CVMSG_LOCKPREVIEWHINT repeats the CVMSG_LOCKPREVIEW text, so a label and its hint may be equal.
// Umlauts and ß stand directly in the literals, so the file must be saved in the encoding the
// compiler reads, or these words come out garbled.
constinit const qm::TBuiltinWords qm::kGermanWords = qm::BuiltinWords({
    u"Vorschau",                           // CVMSG_PREVIEW
    u"Quelle",                             // CVMSG_SOURCE
    u"Ergebnis",                           // CVMSG_RESULT
    u"OK",                                 // CVMSG_OK
    u"Abbrechen",                          // CVMSG_CANCEL
    u"Automatische Vorschau",              // CVMSG_LOCKPREVIEW
    u"Ergebnis in Quelle kopieren",        // CVMSG_COPYRESULTTOSOURCE
    u"Kontrast",                           // CVMSG_CONTRAST
    u"Helligkeit",                         // CVMSG_BRIGHTNESS
    u"Farbton",                            // CVMSG_HUE
    u"Sättigung",                          // CVMSG_SATURATION
    u"Helligkeitswert",                    // CVMSG_VALUE
    u"Grundfarbe",                         // CVMSG_BASECOLOR
    u"Neue Farbe",                         // CVMSG_NEWCOLOR
    u"Luminanz",                           // CVMSG_LUMINOSITY
    u"Rot",                                // CVMSG_RED
    u"Grün",                               // CVMSG_GREEN
    u"Blau",                               // CVMSG_BLUE
    u"Filterwerte",                        // CVMSG_FILTERVALUES
    u"Vorgaben",                           // CVMSG_PRESETS
    u"Teiler",                             // CVMSG_DIVISOR
    u"Laden",                              // CVMSG_LOAD
    u"Speichern",                          // CVMSG_SAVE
    u"Tonwertangleichung",                 // CVMSG_EQUALIZATION
    u"Schwellenwert",                      // CVMSG_THRESHOLD
    u"Angleichen",                         // CVMSG_EQUALIZE
    u"Histogramm",                         // CVMSG_HISTOGRAM
    u"Grau",                               // CVMSG_GRAY
    u"Licht",                              // CVMSG_LIGHT
    u"Links",                              // CVMSG_LEFT
    u"Oben",                               // CVMSG_TOP
    u"Breite",                             // CVMSG_WIDTH
    u"Höhe",                               // CVMSG_HEIGHT
    u"Farbe",                              // CVMSG_COLOR
    u"Anteil des Quellbilds",              // CVMSG_SOURCEIMAGEQUANTITY
    u"Linse",                              // CVMSG_LENS
    u"Brechung",                           // CVMSG_REFRACTION
    u"Parametervorschau",                  // CVMSG_PARAMETERSPREVIEW
    u"Qualität",                           // CVMSG_QUALITY
    u"DCT-Verfahren",                      // CVMSG_DCTMETHOD
    u"Glättungsfaktor",                    // CVMSG_SMOOTHINGFACTOR
    u"Graustufen",                         // CVMSG_GRAYSCALE
    u"Optimierter Huffman",                // CVMSG_OPTIMALHUFFMAN
    u"Originalgröße",                      // CVMSG_ORIGINALSIZE
    u"Komprimierte Größe",                 // CVMSG_COMPRESSEDSIZE
    u"Erweitert",                          // CVMSG_ADVANCED
    u"Progressiv",                         // CVMSG_PROGRESSIVE
    u"Kompression",                        // CVMSG_COMPRESSION
    u"Bildindex",                          // CVMSG_IMAGEINDEX
    u"Photometrisch",                      // CVMSG_PHOTOMETRIC
    u"Info zum gescannten Dokument",       // CVMSG_SCANNDEDDOCUMENTINFO
    u"Name",                               // CVMSG_NAME
    u"Beschreibung",                       // CVMSG_DESCRIPTION
    u"Seitenname",                         // CVMSG_PAGENAME
    u"Seitennummer",                       // CVMSG_PAGENUMBER
    u"von",                                // CVMSG_OF
    u"Horizontale Position (Zoll)",        // CVMSG_HORIZPOSITIONINCH
    u"Vertikale Position (Zoll)",          // CVMSG_VERTPOSITIONINCH
    u"Farben",                             // CVMSG_COLORS
    u"Transparent",                        // CVMSG_TRANSPARENT
    u"Transparente Farbe",                 // CVMSG_TRANSPARENTCOLOR
    u"Interlaced",                         // CVMSG_INTERLACED
    u"Hintergrund",                        // CVMSG_BACKGROUND
    u"Horizontale Position",               // CVMSG_HORIZPOSITION
    u"Vertikale Position",                 // CVMSG_VERTPOSITION
    u"Verzögerung",                        // CVMSG_DELAYTIME
    u"Filter",                             // CVMSG_FILTER
    u"Welle",                              // CVMSG_WAVE
    u"Amplitude",                          // CVMSG_AMPLITUDE
    u"Wellenlänge",                        // CVMSG_WAVELENGTH
    u"Phase",                              // CVMSG_PHASE
    u"Spiegelnd",                          // CVMSG_REFLECTIVE
    u"Benutzerfilter",                     // CVMSG_USERFILTER
    u"Morphologische Filter",              // CVMSG_MORPHFILTER
    u"Fenstergröße",                       // CVMSG_WINDOWSIZE
    u"Maximum",                            // CVMSG_MAXIMUM
    u"Minimum",                            // CVMSG_MINIMUM
    u"Öffnung",                            // CVMSG_OPEN
    u"Schließung",                         // CVMSG_CLOSE
    u"Drehen",                             // CVMSG_ROTATE
    u"Spiegeln",                           // CVMSG_FLIP
    u"Waagerecht",                         // CVMSG_FLIPHOR
    u"Senkrecht",                          // CVMSG_FLIPVER
    u"Bild im Frequenzbereich",            // CVMSG_FREQUENCYDOMAINIMAGE
    u"Zu bereinigenden Bereich auswählen", // CVMSG_SELECTTHEREGIONTOCLEAR
    u"Löschen",                            // CVMSG_CLEAR
    u"Zurücksetzen",                       // CVMSG_RESET
    u"Animieren",                          // CVMSG_ANIMATE
    u"Filter laden",                       // CVMSG_LOADFILTER
    u"Filter speichern",                   // CVMSG_SAVEFILTER
    u"Relief",                             // CVMSG_BUMPMAP
    u"Drucken",                            // CVMSG_PRINT
    u"Ränder",                             // CVMSG_MARGINS
    u"Zoll",                               // CVMSG_INCHES
    u"Rechts",                             // CVMSG_RIGHT
    u"Unten",                              // CVMSG_BOTTOM
    u"Position",                           // CVMSG_POSITION
    u"Größe",                              // CVMSG_SIZE
    u"Normal",                             // CVMSG_NORMAL
    u"An Seite anpassen",                  // CVMSG_FITTOPAGE
    u"Auf Seite strecken",                 // CVMSG_STRETCHTOPAGE
    u"Feste Größe",                        // CVMSG_SPECIFIEDSIZE
    u"Gammakorrektur",                     // CVMSG_GAMMACORRECTION
    u"Wert",                               // CVMSG_VALUE2
    u"Druckereinrichtung",                 // CVMSG_PRINTSETUP
    u"Linker Rand",                        // CVMSG_LEFTMARGIN
    u"Oberer Rand",                        // CVMSG_TOPMARGIN
    u"Rechter Rand",                       // CVMSG_RIGHTMARGIN
    u"Unterer Rand",                       // CVMSG_BOTTOMMARGIN
    u"Position/Größe",                     // CVMSG_LOCATIONSIZE
    u"Oben links",                         // CVMSG_TOPLEFT
    u"Oben Mitte",                         // CVMSG_TOPCENTER
    u"Oben rechts",                        // CVMSG_TOPRIGHT
    u"Mitte links",                        // CVMSG_CENTERLEFT
    u"Mitte",                              // CVMSG_CENTER
    u"Mitte rechts",                       // CVMSG_CENTERRIGHT
    u"Unten links",                        // CVMSG_BOTTOMLEFT
    u"Unten Mitte",                        // CVMSG_BOTTOMCENTER
    u"Unten rechts",                       // CVMSG_BOTTOMRIGHT
    u"Schließen",                          // CVMSG_CLOSE2
    u"Übernehmen",                         // CVMSG_APPLY
    u"Maßeinheiten",                       // CVMSG_MEASUREUNITS
    u"Einheiten",                          // CVMSG_UNITS
    u"Rate",                               // CVMSG_RATE
    u"Alle Grafiken",                      // CVMSG_ALLGRAPHICS
    u"Video für Windows",                  // CVMSG_VIDEOFORWINDOWS
    u"Datei",                              // CVMSG_FILE
    u"Speicher",                           // CVMSG_MEM
    u"Automatische Vorschau",              // CVMSG_LOCKPREVIEWHINT
    u"Alle drucken",                       // CVMSG_PRINTALL
    u"Auswahl drucken",                    // CVMSG_PRINTSELECTED
    u"Gängige Grafikdateien",              // CVMSG_COMMONGRAPHICFILES
    u"Alle Dateien",                       // CVMSG_ALLFILES
    u"HSV",                                // CVMSG_HSV
    u"HSL",                                // CVMSG_HSL
    u"RGB",                                // CVMSG_RGB
    u"FFT",                                // CVMSG_FFT
    u"Schärfen",                           // CVMSG_SHARPEN
    u"Kanäle",                             // CVMSG_CHANNELS
    u"Pixel",                              // CVMSG_PIXEL
    u"Bilder",                             // CVMSG_FRAMES
    u"Bit",                                // CVMSG_BIT
    u"Byte",                               // CVMSG_BYTE
    u"dpi",                                // CVMSG_DPI
    u"KB",                                 // CVMSG_KB
    u"Einpassen",                          // CVMSG_FIT
    u"Unkomprimiert",                      // CVMSG_UNCOMPRESSED

    u"Die Ränder werden auf das Papier begrenzt",     // CVMSG_MARGINSHELD
    u"Die Ränder lassen auf dem Papier keinen Platz", // CVMSG_NOROOMONPAPER
});

// Different messages may hold the same text, so a word cannot be mapped back to one message:
// "Sluiten" stands for both CVMSG_CLOSE and CVMSG_CLOSE2, and "Waarde" for both CVMSG_VALUE and
// CVMSG_VALUE2. Such repeats must stay, since dropping one would move each later string up a place
// and put it under the wrong message. The corner names are single words, such as "Linksboven" for
// CVMSG_TOPLEFT, and cannot be made by joining CVMSG_TOP ("Top") and CVMSG_LEFT ("Links"). The
// blank line before the last two strings is only layout and takes no place in the count.
constinit const qm::TBuiltinWords qm::kDutchWords = qm::BuiltinWords({
    u"Voorbeeld",                             // CVMSG_PREVIEW
    u"Origineel",                             // CVMSG_SOURCE
    u"Resultaat",                             // CVMSG_RESULT
    u"OK",                                    // CVMSG_OK
    u"Annuleren",                             // CVMSG_CANCEL
    u"Voorbeeld op slot",                     // CVMSG_LOCKPREVIEW
    u"Resultaat naar origineel kopiëren",     // CVMSG_COPYRESULTTOSOURCE
    u"Contrast",                              // CVMSG_CONTRAST
    u"Helderheid",                            // CVMSG_BRIGHTNESS
    u"Tint",                                  // CVMSG_HUE
    u"Verzadiging",                           // CVMSG_SATURATION
    u"Waarde",                                // CVMSG_VALUE
    u"Basiskleur",                            // CVMSG_BASECOLOR
    u"Nieuwe kleur",                          // CVMSG_NEWCOLOR
    u"Lichtsterkte",                          // CVMSG_LUMINOSITY
    u"Rood",                                  // CVMSG_RED
    u"Groen",                                 // CVMSG_GREEN
    u"Blauw",                                 // CVMSG_BLUE
    u"Filterwaarden",                         // CVMSG_FILTERVALUES
    u"Voorinstellingen",                      // CVMSG_PRESETS
    u"Deler",                                 // CVMSG_DIVISOR
    u"Laden",                                 // CVMSG_LOAD
    u"Opslaan",                               // CVMSG_SAVE
    u"Egalisatie",                            // CVMSG_EQUALIZATION
    u"Drempel",                               // CVMSG_THRESHOLD
    u"Egaliseren",                            // CVMSG_EQUALIZE
    u"Histogram",                             // CVMSG_HISTOGRAM
    u"Grijs",                                 // CVMSG_GRAY
    u"Licht",                                 // CVMSG_LIGHT
    u"Links",                                 // CVMSG_LEFT
    u"Top",                                   // CVMSG_TOP
    u"Breedte",                               // CVMSG_WIDTH
    u"Hoogte",                                // CVMSG_HEIGHT
    u"Kleur",                                 // CVMSG_COLOR
    u"Hoeveelheid origineel beeld",           // CVMSG_SOURCEIMAGEQUANTITY
    u"Lens",                                  // CVMSG_LENS
    u"Breking",                               // CVMSG_REFRACTION
    u"Parametervoorbeeld",                    // CVMSG_PARAMETERSPREVIEW
    u"Kwaliteit",                             // CVMSG_QUALITY
    u"DCT-methode",                           // CVMSG_DCTMETHOD
    u"Afvlakkingsfactor",                     // CVMSG_SMOOTHINGFACTOR
    u"Grijswaarden",                          // CVMSG_GRAYSCALE
    u"Optimale Huffman",                      // CVMSG_OPTIMALHUFFMAN
    u"Oorspronkelijke grootte",               // CVMSG_ORIGINALSIZE
    u"Gecomprimeerde grootte",                // CVMSG_COMPRESSEDSIZE
    u"Geavanceerd",                           // CVMSG_ADVANCED
    u"Progressief",                           // CVMSG_PROGRESSIVE
    u"Compressie",                            // CVMSG_COMPRESSION
    u"Afbeeldingsindex",                      // CVMSG_IMAGEINDEX
    u"Fotometrisch",                          // CVMSG_PHOTOMETRIC
    u"Info gescand document",                 // CVMSG_SCANNDEDDOCUMENTINFO
    u"Naam",                                  // CVMSG_NAME
    u"Beschrijving",                          // CVMSG_DESCRIPTION
    u"Paginanaam",                            // CVMSG_PAGENAME
    u"Paginanummer",                          // CVMSG_PAGENUMBER
    u"of",                                    // CVMSG_OF
    u"Horiz. positie (inch)",                 // CVMSG_HORIZPOSITIONINCH
    u"Vert. positie (inch)",                  // CVMSG_VERTPOSITIONINCH
    u"Kleuren",                               // CVMSG_COLORS
    u"Transparant",                           // CVMSG_TRANSPARENT
    u"Transparante kleur",                    // CVMSG_TRANSPARENTCOLOR
    u"Geïnterlinieerd",                       // CVMSG_INTERLACED
    u"Achtergrond",                           // CVMSG_BACKGROUND
    u"Horiz. positie",                        // CVMSG_HORIZPOSITION
    u"Vert. positie",                         // CVMSG_VERTPOSITION
    u"Vertraging",                            // CVMSG_DELAYTIME
    u"Filter",                                // CVMSG_FILTER
    u"Golf",                                  // CVMSG_WAVE
    u"Amplitude",                             // CVMSG_AMPLITUDE
    u"Golflengte",                            // CVMSG_WAVELENGTH
    u"Fase",                                  // CVMSG_PHASE
    u"Reflecterend",                          // CVMSG_REFLECTIVE
    u"Gebruikersfilter",                      // CVMSG_USERFILTER
    u"Morfologische filters",                 // CVMSG_MORPHFILTER
    u"Venstergrootte",                        // CVMSG_WINDOWSIZE
    u"Maximum",                               // CVMSG_MAXIMUM
    u"Minimum",                               // CVMSG_MINIMUM
    u"Openen",                                // CVMSG_OPEN
    u"Sluiten",                               // CVMSG_CLOSE
    u"Roteren",                               // CVMSG_ROTATE
    u"Spiegelen",                             // CVMSG_FLIP
    u"Horizontaal",                           // CVMSG_FLIPHOR
    u"Verticaal",                             // CVMSG_FLIPVER
    u"Beeld in frequentiedomein",             // CVMSG_FREQUENCYDOMAINIMAGE
    u"Selecteer het gebied om op te schonen", // CVMSG_SELECTTHEREGIONTOCLEAR
    u"Wissen",                                // CVMSG_CLEAR
    u"Herstellen",                            // CVMSG_RESET
    u"Animeren",                              // CVMSG_ANIMATE
    u"Filter laden",                          // CVMSG_LOADFILTER
    u"Filter opslaan",                        // CVMSG_SAVEFILTER
    u"Reliëfkaart",                           // CVMSG_BUMPMAP
    u"Afdrukken",                             // CVMSG_PRINT
    u"Marges",                                // CVMSG_MARGINS
    u"inch",                                  // CVMSG_INCHES
    u"Rechts",                                // CVMSG_RIGHT
    u"Onder",                                 // CVMSG_BOTTOM
    u"Positie",                               // CVMSG_POSITION
    u"Grootte",                               // CVMSG_SIZE
    u"Normaal",                               // CVMSG_NORMAL
    u"Aanpassen aan pagina",                  // CVMSG_FITTOPAGE
    u"Uitrekken tot pagina",                  // CVMSG_STRETCHTOPAGE
    u"Opgegeven grootte",                     // CVMSG_SPECIFIEDSIZE
    u"Gammacorrectie",                        // CVMSG_GAMMACORRECTION
    u"Waarde",                                // CVMSG_VALUE2
    u"Afdrukinstellingen",                    // CVMSG_PRINTSETUP
    u"Linkermarge",                           // CVMSG_LEFTMARGIN
    u"Bovenmarge",                            // CVMSG_TOPMARGIN
    u"Rechtermarge",                          // CVMSG_RIGHTMARGIN
    u"Ondermarge",                            // CVMSG_BOTTOMMARGIN
    u"Positie/grootte",                       // CVMSG_LOCATIONSIZE
    u"Linksboven",                            // CVMSG_TOPLEFT
    u"Midden boven",                          // CVMSG_TOPCENTER
    u"Rechtsboven",                           // CVMSG_TOPRIGHT
    u"Midden links",                          // CVMSG_CENTERLEFT
    u"Midden",                                // CVMSG_CENTER
    u"Midden rechts",                         // CVMSG_CENTERRIGHT
    u"Linksonder",                            // CVMSG_BOTTOMLEFT
    u"Midden onder",                          // CVMSG_BOTTOMCENTER
    u"Rechtsonder",                           // CVMSG_BOTTOMRIGHT
    u"Sluiten",                               // CVMSG_CLOSE2
    u"Toepassen",                             // CVMSG_APPLY
    u"Maateenheden",                          // CVMSG_MEASUREUNITS
    u"Eenheden",                              // CVMSG_UNITS
    u"Rate",                                  // CVMSG_RATE
    u"Alle afbeeldingen",                     // CVMSG_ALLGRAPHICS
    u"Video for Windows",                     // CVMSG_VIDEOFORWINDOWS
    u"Bestand",                               // CVMSG_FILE
    u"Geheugen",                              // CVMSG_MEM
    u"Voorbeeld op slot",                     // CVMSG_LOCKPREVIEWHINT
    u"Alles afdrukken",                       // CVMSG_PRINTALL
    u"Selectie afdrukken",                    // CVMSG_PRINTSELECTED
    u"Gangbare afbeeldingsbestanden",         // CVMSG_COMMONGRAPHICFILES
    u"Alle bestanden",                        // CVMSG_ALLFILES
    u"HSV",                                   // CVMSG_HSV
    u"HSL",                                   // CVMSG_HSL
    u"RGB",                                   // CVMSG_RGB
    u"FFT",                                   // CVMSG_FFT
    u"Verscherpen",                           // CVMSG_SHARPEN
    u"Kanalen",                               // CVMSG_CHANNELS
    u"pixels",                                // CVMSG_PIXEL
    u"frames",                                // CVMSG_FRAMES
    u"bit",                                   // CVMSG_BIT
    u"byte",                                  // CVMSG_BYTE
    u"dpi",                                   // CVMSG_DPI
    u"KB",                                    // CVMSG_KB
    u"Passend",                               // CVMSG_FIT
    u"Ongecomprimeerd",                       // CVMSG_UNCOMPRESSED

    u"De marges worden beperkt tot wat op het papier past", // CVMSG_MARGINSHELD
    u"De marges laten geen ruimte op het papier",           // CVMSG_NOROOMONPAPER
});

// Edge names and placement names use different words: CVMSG_TOP is "Överkant", but CVMSG_TOPLEFT
// is "Överst till vänster" and CVMSG_TOPMARGIN is "Övre marginal". Each phrase is therefore stored
// whole, and changing the word for one edge means checking the placement and margin entries too.
// The unit is also written twice, alone as "tum" in CVMSG_INCHES and inside "Horis. position
// (tum)" and "Vert. position (tum)", so a change to it has to be made in all three. CVMSG_CLOSE is
// the noun "Stängning" and CVMSG_CLOSE2 the command "Stäng"; they are not interchangeable.
constinit const qm::TBuiltinWords qm::kSwedishWords = qm::BuiltinWords({
    u"Granska",                        // CVMSG_PREVIEW
    u"Original",                       // CVMSG_SOURCE
    u"Resultat",                       // CVMSG_RESULT
    u"OK",                             // CVMSG_OK
    u"Avbryt",                         // CVMSG_CANCEL
    u"Lås granskning",                 // CVMSG_LOCKPREVIEW
    u"Kopiera resultat till original", // CVMSG_COPYRESULTTOSOURCE
    u"Kontrast",                       // CVMSG_CONTRAST
    u"Ljusstyrka",                     // CVMSG_BRIGHTNESS
    u"Nyans",                          // CVMSG_HUE
    u"Mättnad",                        // CVMSG_SATURATION
    u"Värde",                          // CVMSG_VALUE
    u"Grundfärg",                      // CVMSG_BASECOLOR
    u"Ny färg",                        // CVMSG_NEWCOLOR
    u"Luminans",                       // CVMSG_LUMINOSITY
    u"Röd",                            // CVMSG_RED
    u"Grön",                           // CVMSG_GREEN
    u"Blå",                            // CVMSG_BLUE
    u"Filtervärden",                   // CVMSG_FILTERVALUES
    u"Förinställningar",               // CVMSG_PRESETS
    u"Divisor",                        // CVMSG_DIVISOR
    u"Läs in",                         // CVMSG_LOAD
    u"Spara",                          // CVMSG_SAVE
    u"Utjämning",                      // CVMSG_EQUALIZATION
    u"Tröskel",                        // CVMSG_THRESHOLD
    u"Utjämna",                        // CVMSG_EQUALIZE
    u"Histogram",                      // CVMSG_HISTOGRAM
    u"Grå",                            // CVMSG_GRAY
    u"Ljus",                           // CVMSG_LIGHT
    u"Vänster",                        // CVMSG_LEFT
    u"Överkant",                       // CVMSG_TOP
    u"Bredd",                          // CVMSG_WIDTH
    u"Höjd",                           // CVMSG_HEIGHT
    u"Färg",                           // CVMSG_COLOR
    u"Andel originalbild",             // CVMSG_SOURCEIMAGEQUANTITY
    u"Lins",                           // CVMSG_LENS
    u"Brytning",                       // CVMSG_REFRACTION
    u"Granska parametrar",             // CVMSG_PARAMETERSPREVIEW
    u"Kvalitet",                       // CVMSG_QUALITY
    u"DCT-metod",                      // CVMSG_DCTMETHOD
    u"Utjämningsfaktor",               // CVMSG_SMOOTHINGFACTOR
    u"Gråskala",                       // CVMSG_GRAYSCALE
    u"Optimal Huffman",                // CVMSG_OPTIMALHUFFMAN
    u"Originalstorlek",                // CVMSG_ORIGINALSIZE
    u"Komprimerad storlek",            // CVMSG_COMPRESSEDSIZE
    u"Avancerat",                      // CVMSG_ADVANCED
    u"Progressiv",                     // CVMSG_PROGRESSIVE
    u"Komprimering",                   // CVMSG_COMPRESSION
    u"Bildindex",                      // CVMSG_IMAGEINDEX
    u"Fotometrisk",                    // CVMSG_PHOTOMETRIC
    u"Info om skannat dokument",       // CVMSG_SCANNDEDDOCUMENTINFO
    u"Namn",                           // CVMSG_NAME
    u"Beskrivning",                    // CVMSG_DESCRIPTION
    u"Sidnamn",                        // CVMSG_PAGENAME
    u"Sidnummer",                      // CVMSG_PAGENUMBER
    u"av",                             // CVMSG_OF
    u"Horis. position (tum)",          // CVMSG_HORIZPOSITIONINCH
    u"Vert. position (tum)",           // CVMSG_VERTPOSITIONINCH
    u"Färger",                         // CVMSG_COLORS
    u"Transparent",                    // CVMSG_TRANSPARENT
    u"Transparent färg",               // CVMSG_TRANSPARENTCOLOR
    u"Sammanflätad",                   // CVMSG_INTERLACED
    u"Bakgrund",                       // CVMSG_BACKGROUND
    u"Horis. position",                // CVMSG_HORIZPOSITION
    u"Vert. Position",                 // CVMSG_VERTPOSITION
    u"Fördröjning",                    // CVMSG_DELAYTIME
    u"Filter",                         // CVMSG_FILTER
    u"Våg",                            // CVMSG_WAVE
    u"Amplitud",                       // CVMSG_AMPLITUDE
    u"Våglängd",                       // CVMSG_WAVELENGTH
    u"Fas",                            // CVMSG_PHASE
    u"Reflekterande",                  // CVMSG_REFLECTIVE
    u"Användarfilter",                 // CVMSG_USERFILTER
    u"Morfologiska filter",            // CVMSG_MORPHFILTER
    u"Fönsterstorlek",                 // CVMSG_WINDOWSIZE
    u"Maximum",                        // CVMSG_MAXIMUM
    u"Minimum",                        // CVMSG_MINIMUM
    u"Öppning",                        // CVMSG_OPEN
    u"Stängning",                      // CVMSG_CLOSE
    u"Rotera",                         // CVMSG_ROTATE
    u"Vänd",                           // CVMSG_FLIP
    u"Vågrätt",                        // CVMSG_FLIPHOR
    u"Lodrätt",                        // CVMSG_FLIPVER
    u"Bild i frekvensdomän",           // CVMSG_FREQUENCYDOMAINIMAGE
    u"Markera området som ska rensas", // CVMSG_SELECTTHEREGIONTOCLEAR
    u"Rensa",                          // CVMSG_CLEAR
    u"Återställ",                      // CVMSG_RESET
    u"Animera",                        // CVMSG_ANIMATE
    u"Läs in filter",                  // CVMSG_LOADFILTER
    u"Spara filter",                   // CVMSG_SAVEFILTER
    u"Reliefkarta",                    // CVMSG_BUMPMAP
    u"Skriv ut",                       // CVMSG_PRINT
    u"Marginaler",                     // CVMSG_MARGINS
    u"tum",                            // CVMSG_INCHES
    u"Höger",                          // CVMSG_RIGHT
    u"Nederkant",                      // CVMSG_BOTTOM
    u"Position",                       // CVMSG_POSITION
    u"Storlek",                        // CVMSG_SIZE
    u"Normal",                         // CVMSG_NORMAL
    u"Anpassa till sida",              // CVMSG_FITTOPAGE
    u"Sträck ut till sida",            // CVMSG_STRETCHTOPAGE
    u"Angiven storlek",                // CVMSG_SPECIFIEDSIZE
    u"Gammakorrigering",               // CVMSG_GAMMACORRECTION
    u"Värde",                          // CVMSG_VALUE2
    u"Utskriftsformat",                // CVMSG_PRINTSETUP
    u"Vänstermarginal",                // CVMSG_LEFTMARGIN
    u"Övre marginal",                  // CVMSG_TOPMARGIN
    u"Högermarginal",                  // CVMSG_RIGHTMARGIN
    u"Nedre marginal",                 // CVMSG_BOTTOMMARGIN
    u"Placering/storlek",              // CVMSG_LOCATIONSIZE
    u"Överst till vänster",            // CVMSG_TOPLEFT
    u"Överst i mitten",                // CVMSG_TOPCENTER
    u"Överst till höger",              // CVMSG_TOPRIGHT
    u"Mitten till vänster",            // CVMSG_CENTERLEFT
    u"Mitten",                         // CVMSG_CENTER
    u"Mitten till höger",              // CVMSG_CENTERRIGHT
    u"Nederst till vänster",           // CVMSG_BOTTOMLEFT
    u"Nederst i mitten",               // CVMSG_BOTTOMCENTER
    u"Nederst till höger",             // CVMSG_BOTTOMRIGHT
    u"Stäng",                          // CVMSG_CLOSE2
    u"Verkställ",                      // CVMSG_APPLY
    u"Måttenheter",                    // CVMSG_MEASUREUNITS
    u"Enheter",                        // CVMSG_UNITS
    u"Kvot",                           // CVMSG_RATE
    u"All grafik",                     // CVMSG_ALLGRAPHICS
    u"Video for Windows",              // CVMSG_VIDEOFORWINDOWS
    u"Fil",                            // CVMSG_FILE
    u"Minne",                          // CVMSG_MEM
    u"Lås granskning",                 // CVMSG_LOCKPREVIEWHINT
    u"Skriv ut alla",                  // CVMSG_PRINTALL
    u"Skriv ut markerade",             // CVMSG_PRINTSELECTED
    u"Vanliga bildfiler",              // CVMSG_COMMONGRAPHICFILES
    u"Alla filer",                     // CVMSG_ALLFILES
    u"HSV",                            // CVMSG_HSV
    u"HSL",                            // CVMSG_HSL
    u"RGB",                            // CVMSG_RGB
    u"FFT",                            // CVMSG_FFT
    u"Skärpa",                         // CVMSG_SHARPEN
    u"Kanaler",                        // CVMSG_CHANNELS
    u"pixlar",                         // CVMSG_PIXEL
    u"bildrutor",                      // CVMSG_FRAMES
    u"bit",                            // CVMSG_BIT
    u"byte",                           // CVMSG_BYTE
    u"dpi",                            // CVMSG_DPI
    u"KB",                             // CVMSG_KB
    u"Anpassa",                        // CVMSG_FIT
    u"Okomprimerad",                   // CVMSG_UNCOMPRESSED

    u"Marginalerna begränsas till det som får plats på papperet", // CVMSG_MARGINSHELD
    u"Marginalerna lämnar ingen plats på papperet",               // CVMSG_NOROOMONPAPER
});

constinit const qm::TBuiltinWords qm::kDanishWords = qm::BuiltinWords({
    u"Visning",                                                  // CVMSG_PREVIEW
    u"Original",                                                 // CVMSG_SOURCE
    u"Resultat",                                                 // CVMSG_RESULT
    u"OK",                                                       // CVMSG_OK
    u"Annuller",                                                 // CVMSG_CANCEL
    u"Lås visning",                                              // CVMSG_LOCKPREVIEW
    u"Kopiér resultat til original",                             // CVMSG_COPYRESULTTOSOURCE
    u"Kontrast",                                                 // CVMSG_CONTRAST
    u"Lysstyrke",                                                // CVMSG_BRIGHTNESS
    u"Farvetone",                                                // CVMSG_HUE
    u"Mætning",                                                  // CVMSG_SATURATION
    u"Værdi",                                                    // CVMSG_VALUE
    u"Grundfarve",                                               // CVMSG_BASECOLOR
    u"Ny farve",                                                 // CVMSG_NEWCOLOR
    u"Luminans",                                                 // CVMSG_LUMINOSITY
    u"Rød",                                                      // CVMSG_RED
    u"Grøn",                                                     // CVMSG_GREEN
    u"Blå",                                                      // CVMSG_BLUE
    u"Filterværdier",                                            // CVMSG_FILTERVALUES
    u"Forudindstillinger",                                       // CVMSG_PRESETS
    u"Divisor",                                                  // CVMSG_DIVISOR
    u"Indlæs",                                                   // CVMSG_LOAD
    u"Gem",                                                      // CVMSG_SAVE
    u"Udligning",                                                // CVMSG_EQUALIZATION
    u"Tærskel",                                                  // CVMSG_THRESHOLD
    u"Udlign",                                                   // CVMSG_EQUALIZE
    u"Histogram",                                                // CVMSG_HISTOGRAM
    u"Grå",                                                      // CVMSG_GRAY
    u"Lys",                                                      // CVMSG_LIGHT
    u"Venstre",                                                  // CVMSG_LEFT
    u"Top",                                                      // CVMSG_TOP
    u"Bredde",                                                   // CVMSG_WIDTH
    u"Højde",                                                    // CVMSG_HEIGHT
    u"Farve",                                                    // CVMSG_COLOR
    u"Andel af originalbillede",                                 // CVMSG_SOURCEIMAGEQUANTITY
    u"Linse",                                                    // CVMSG_LENS
    u"Brydning",                                                 // CVMSG_REFRACTION
    u"Parametervisning",                                         // CVMSG_PARAMETERSPREVIEW
    u"Kvalitet",                                                 // CVMSG_QUALITY
    u"DCT-metode",                                               // CVMSG_DCTMETHOD
    u"Udglatningsfaktor",                                        // CVMSG_SMOOTHINGFACTOR
    u"Gråtoner",                                                 // CVMSG_GRAYSCALE
    u"Optimal Huffman",                                          // CVMSG_OPTIMALHUFFMAN
    u"Original størrelse",                                       // CVMSG_ORIGINALSIZE
    u"Komprimeret størrelse",                                    // CVMSG_COMPRESSEDSIZE
    u"Avanceret",                                                // CVMSG_ADVANCED
    u"Progressiv",                                               // CVMSG_PROGRESSIVE
    u"Komprimering",                                             // CVMSG_COMPRESSION
    u"Billedindeks",                                             // CVMSG_IMAGEINDEX
    u"Fotometrisk",                                              // CVMSG_PHOTOMETRIC
    u"Info om scannet dokument",                                 // CVMSG_SCANNDEDDOCUMENTINFO
    u"Navn",                                                     // CVMSG_NAME
    u"Beskrivelse",                                              // CVMSG_DESCRIPTION
    u"Sidenavn",                                                 // CVMSG_PAGENAME
    u"Sidenummer",                                               // CVMSG_PAGENUMBER
    u"af",                                                       // CVMSG_OF
    u"Vandret position (tommer)",                                // CVMSG_HORIZPOSITIONINCH
    u"Lodret position (tommer)",                                 // CVMSG_VERTPOSITIONINCH
    u"Farver",                                                   // CVMSG_COLORS
    u"Transparent",                                              // CVMSG_TRANSPARENT
    u"Transparent farve",                                        // CVMSG_TRANSPARENTCOLOR
    u"Sammenflettet",                                            // CVMSG_INTERLACED
    u"Baggrund",                                                 // CVMSG_BACKGROUND
    u"Vandret position",                                         // CVMSG_HORIZPOSITION
    u"Lodret position",                                          // CVMSG_VERTPOSITION
    u"Forsinkelse",                                              // CVMSG_DELAYTIME
    u"Filter",                                                   // CVMSG_FILTER
    u"Bølge",                                                    // CVMSG_WAVE
    u"Amplitude",                                                // CVMSG_AMPLITUDE
    u"Bølgelængde",                                              // CVMSG_WAVELENGTH
    u"Fase",                                                     // CVMSG_PHASE
    u"Reflekterende",                                            // CVMSG_REFLECTIVE
    u"Brugerfilter",                                             // CVMSG_USERFILTER
    u"Morfologiske filtre",                                      // CVMSG_MORPHFILTER
    u"Vinduesstørrelse",                                         // CVMSG_WINDOWSIZE
    u"Maksimum",                                                 // CVMSG_MAXIMUM
    u"Minimum",                                                  // CVMSG_MINIMUM
    u"Åbning",                                                   // CVMSG_OPEN
    u"Lukning",                                                  // CVMSG_CLOSE
    u"Rotér",                                                    // CVMSG_ROTATE
    u"Spejlvend",                                                // CVMSG_FLIP
    u"Vandret",                                                  // CVMSG_FLIPHOR
    u"Lodret",                                                   // CVMSG_FLIPVER
    u"Billede i frekvensdomæne",                                 // CVMSG_FREQUENCYDOMAINIMAGE
    u"Vælg området, der skal renses",                            // CVMSG_SELECTTHEREGIONTOCLEAR
    u"Ryd",                                                      // CVMSG_CLEAR
    u"Nulstil",                                                  // CVMSG_RESET
    u"Animér",                                                   // CVMSG_ANIMATE
    u"Indlæs filter",                                            // CVMSG_LOADFILTER
    u"Gem filter",                                               // CVMSG_SAVEFILTER
    u"Reliefkort",                                               // CVMSG_BUMPMAP
    u"Udskriv",                                                  // CVMSG_PRINT
    u"Margener",                                                 // CVMSG_MARGINS
    u"tommer",                                                   // CVMSG_INCHES
    u"Højre",                                                    // CVMSG_RIGHT
    u"Bund",                                                     // CVMSG_BOTTOM
    u"Position",                                                 // CVMSG_POSITION
    u"Størrelse",                                                // CVMSG_SIZE
    u"Normal",                                                   // CVMSG_NORMAL
    u"Tilpas til side",                                          // CVMSG_FITTOPAGE
    u"Stræk til side",                                           // CVMSG_STRETCHTOPAGE
    u"Angivet størrelse",                                        // CVMSG_SPECIFIEDSIZE
    u"Gammakorrektion",                                          // CVMSG_GAMMACORRECTION
    u"Værdi",                                                    // CVMSG_VALUE2
    u"Udskriftsopsætning",                                       // CVMSG_PRINTSETUP
    u"Venstre margen",                                           // CVMSG_LEFTMARGIN
    u"Topmargen",                                                // CVMSG_TOPMARGIN
    u"Højre margen",                                             // CVMSG_RIGHTMARGIN
    u"Bundmargen",                                               // CVMSG_BOTTOMMARGIN
    u"Placering/størrelse",                                      // CVMSG_LOCATIONSIZE
    u"Øverst til venstre",                                       // CVMSG_TOPLEFT
    u"Øverst i midten",                                          // CVMSG_TOPCENTER
    u"Øverst til højre",                                         // CVMSG_TOPRIGHT
    u"Midt til venstre",                                         // CVMSG_CENTERLEFT
    u"I midten",                                                 // CVMSG_CENTER
    u"Midt til højre",                                           // CVMSG_CENTERRIGHT
    u"Nederst til venstre",                                      // CVMSG_BOTTOMLEFT
    u"Nederst i midten",                                         // CVMSG_BOTTOMCENTER
    u"Nederst til højre",                                        // CVMSG_BOTTOMRIGHT
    u"Luk",                                                      // CVMSG_CLOSE2
    u"Anvend",                                                   // CVMSG_APPLY
    u"Måleenheder",                                              // CVMSG_MEASUREUNITS
    u"Enheder",                                                  // CVMSG_UNITS
    u"Forhold",                                                  // CVMSG_RATE
    u"Al grafik",                                                // CVMSG_ALLGRAPHICS
    u"Video for Windows",                                        // CVMSG_VIDEOFORWINDOWS
    u"Fil",                                                      // CVMSG_FILE
    u"Hukommelse",                                               // CVMSG_MEM
    u"Automatisk opdater visning med de ændringer du har valgt", // CVMSG_LOCKPREVIEWHINT
    u"Udskriv alle",                                             // CVMSG_PRINTALL
    u"Udskriv valgte",                                           // CVMSG_PRINTSELECTED
    u"Almindelige grafikfiler",                                  // CVMSG_COMMONGRAPHICFILES
    u"Alle filer",                                               // CVMSG_ALLFILES
    u"HSV",                                                      // CVMSG_HSV
    u"HSL",                                                      // CVMSG_HSL
    u"RGB",                                                      // CVMSG_RGB
    u"FFT",                                                      // CVMSG_FFT
    u"Gør skarpere",                                             // CVMSG_SHARPEN
    u"Kanaler",                                                  // CVMSG_CHANNELS
    u"pixel",                                                    // CVMSG_PIXEL
    u"billeder",                                                 // CVMSG_FRAMES
    u"bit",                                                      // CVMSG_BIT
    u"byte",                                                     // CVMSG_BYTE
    u"dpi",                                                      // CVMSG_DPI
    u"KB",                                                       // CVMSG_KB
    u"Tilpas",                                                   // CVMSG_FIT
    u"Ukomprimeret",                                             // CVMSG_UNCOMPRESSED

    u"Margenerne begrænses til det, der kan være på papiret", // CVMSG_MARGINSHELD
    u"Margenerne efterlader ingen plads på papiret",          // CVMSG_NOROOMONPAPER
});
