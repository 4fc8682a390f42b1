// The built-in interface words of Italian, Spanish, French and Portuguese.
#include "core/words/words_builtin.h"

// Supplies four parallel tables of UTF-16 interface text, one per language, each built by a single
// call to BuiltinWords. A row holds only its text, so its position is what ties it to a message;
// the trailing CVMSG_ names are notes that the compiler does not check. All four tables list 149
// rows in the same order, so a message added, moved or dropped in one must change at the same
// place in the others. For example, without "OK", the fourth row, "Annulla" would slide into its
// place. constinit makes the build fail unless each table can be initialized statically, so no
// start-up order matters.
constinit const qm::TBuiltinWords qm::kItalianWords = qm::BuiltinWords({
    u"Anteprima",                            // CVMSG_PREVIEW
    u"Originale",                            // CVMSG_SOURCE
    u"Elaborata",                            // CVMSG_RESULT
    u"OK",                                   // CVMSG_OK
    u"Annulla",                              // CVMSG_CANCEL
    u"Blocca anteprima",                     // CVMSG_LOCKPREVIEW
    u"Copia elaborata su originale",         // CVMSG_COPYRESULTTOSOURCE
    u"Contrasto",                            // CVMSG_CONTRAST
    u"Luminosità",                           // CVMSG_BRIGHTNESS
    u"Tonalità",                             // CVMSG_HUE
    u"Saturazione",                          // CVMSG_SATURATION
    u"Valore",                               // CVMSG_VALUE
    u"Colore di base",                       // CVMSG_BASECOLOR
    u"Nuovo colore",                         // CVMSG_NEWCOLOR
    u"Luminanza",                            // CVMSG_LUMINOSITY
    u"Rosso",                                // CVMSG_RED
    u"Verde",                                // CVMSG_GREEN
    u"Blu",                                  // CVMSG_BLUE
    u"Valori del filtro",                    // CVMSG_FILTERVALUES
    u"Predefiniti",                          // CVMSG_PRESETS
    u"Divisore",                             // CVMSG_DIVISOR
    u"Carica",                               // CVMSG_LOAD
    u"Salva",                                // CVMSG_SAVE
    u"Equalizzazione",                       // CVMSG_EQUALIZATION
    u"Soglia",                               // CVMSG_THRESHOLD
    u"Equalizza",                            // CVMSG_EQUALIZE
    u"Istogramma",                           // CVMSG_HISTOGRAM
    u"Grigio",                               // CVMSG_GRAY
    u"Luce",                                 // CVMSG_LIGHT
    u"Sinistra",                             // CVMSG_LEFT
    u"Alto",                                 // CVMSG_TOP
    u"Larghezza",                            // CVMSG_WIDTH
    u"Altezza",                              // CVMSG_HEIGHT
    u"Colore",                               // CVMSG_COLOR
    u"Quantità dell'immagine originale",     // CVMSG_SOURCEIMAGEQUANTITY
    u"Lente",                                // CVMSG_LENS
    u"Rifrazione",                           // CVMSG_REFRACTION
    u"Anteprima parametri",                  // CVMSG_PARAMETERSPREVIEW
    u"Qualità",                              // CVMSG_QUALITY
    u"Metodo DCT",                           // CVMSG_DCTMETHOD
    u"Fattore di smussatura",                // CVMSG_SMOOTHINGFACTOR
    u"Scala di grigi",                       // CVMSG_GRAYSCALE
    u"Huffman ottimizzato",                  // CVMSG_OPTIMALHUFFMAN
    u"Dimensione originale",                 // CVMSG_ORIGINALSIZE
    u"Dimensione compressa",                 // CVMSG_COMPRESSEDSIZE
    u"Avanzate",                             // CVMSG_ADVANCED
    u"Progressivo",                          // CVMSG_PROGRESSIVE
    u"Compressione",                         // CVMSG_COMPRESSION
    u"Indice immagine",                      // CVMSG_IMAGEINDEX
    u"Fotometrica",                          // CVMSG_PHOTOMETRIC
    u"Informazioni documento acquisito",     // CVMSG_SCANNDEDDOCUMENTINFO
    u"Nome",                                 // CVMSG_NAME
    u"Descrizione",                          // CVMSG_DESCRIPTION
    u"Nome pagina",                          // CVMSG_PAGENAME
    u"Numero pagina",                        // CVMSG_PAGENUMBER
    u"di",                                   // CVMSG_OF
    u"Posiz. orizz. (pollici)",              // CVMSG_HORIZPOSITIONINCH
    u"Posiz. vert. (pollici)",               // CVMSG_VERTPOSITIONINCH
    u"Colori",                               // CVMSG_COLORS
    u"Trasparente",                          // CVMSG_TRANSPARENT
    u"Colore trasparente",                   // CVMSG_TRANSPARENTCOLOR
    u"Interlacciato",                        // CVMSG_INTERLACED
    u"Sfondo",                               // CVMSG_BACKGROUND
    u"Posiz. orizz.",                        // CVMSG_HORIZPOSITION
    u"Posiz. vert.",                         // CVMSG_VERTPOSITION
    u"Ritardo",                              // CVMSG_DELAYTIME
    u"Filtro",                               // CVMSG_FILTER
    u"Onda",                                 // CVMSG_WAVE
    u"Ampiezza",                             // CVMSG_AMPLITUDE
    u"Lunghezza d'onda",                     // CVMSG_WAVELENGTH
    u"Fase",                                 // CVMSG_PHASE
    u"Riflettente",                          // CVMSG_REFLECTIVE
    u"Filtro utente",                        // CVMSG_USERFILTER
    u"Filtri morfologici",                   // CVMSG_MORPHFILTER
    u"Dimensione finestra",                  // CVMSG_WINDOWSIZE
    u"Massimo",                              // CVMSG_MAXIMUM
    u"Minimo",                               // CVMSG_MINIMUM
    u"Apertura",                             // CVMSG_OPEN
    u"Chiusura",                             // CVMSG_CLOSE
    u"Ruota",                                // CVMSG_ROTATE
    u"Capovolgi",                            // CVMSG_FLIP
    u"Orizzontale",                          // CVMSG_FLIPHOR
    u"Verticale",                            // CVMSG_FLIPVER
    u"Immagine nel dominio della frequenza", // CVMSG_FREQUENCYDOMAINIMAGE
    u"Seleziona la regione da pulire",       // CVMSG_SELECTTHEREGIONTOCLEAR
    u"Cancella",                             // CVMSG_CLEAR
    u"Ripristina",                           // CVMSG_RESET
    u"Anima",                                // CVMSG_ANIMATE
    u"Carica filtro",                        // CVMSG_LOADFILTER
    u"Salva filtro",                         // CVMSG_SAVEFILTER
    u"Mappa di rilievo",                     // CVMSG_BUMPMAP
    u"Stampa",                               // CVMSG_PRINT
    u"Margini",                              // CVMSG_MARGINS
    u"pollici",                              // CVMSG_INCHES
    u"Destra",                               // CVMSG_RIGHT
    u"Basso",                                // CVMSG_BOTTOM
    u"Posizione",                            // CVMSG_POSITION
    u"Dimensione",                           // CVMSG_SIZE
    u"Normale",                              // CVMSG_NORMAL
    u"Adatta alla pagina",                   // CVMSG_FITTOPAGE
    u"Estendi alla pagina",                  // CVMSG_STRETCHTOPAGE
    u"Dimensione specificata",               // CVMSG_SPECIFIEDSIZE
    u"Correzione gamma",                     // CVMSG_GAMMACORRECTION
    u"Valore",                               // CVMSG_VALUE2
    u"Impostazioni di stampa",               // CVMSG_PRINTSETUP
    u"Margine sinistro",                     // CVMSG_LEFTMARGIN
    u"Margine superiore",                    // CVMSG_TOPMARGIN
    u"Margine destro",                       // CVMSG_RIGHTMARGIN
    u"Margine inferiore",                    // CVMSG_BOTTOMMARGIN
    u"Posizione/dimensione",                 // CVMSG_LOCATIONSIZE
    u"In alto a sinistra",                   // CVMSG_TOPLEFT
    u"In alto al centro",                    // CVMSG_TOPCENTER
    u"In alto a destra",                     // CVMSG_TOPRIGHT
    u"Al centro a sinistra",                 // CVMSG_CENTERLEFT
    u"Centro",                               // CVMSG_CENTER
    u"Al centro a destra",                   // CVMSG_CENTERRIGHT
    u"In basso a sinistra",                  // CVMSG_BOTTOMLEFT
    u"In basso al centro",                   // CVMSG_BOTTOMCENTER
    u"In basso a destra",                    // CVMSG_BOTTOMRIGHT
    u"Chiudi",                               // CVMSG_CLOSE2
    u"Applica",                              // CVMSG_APPLY
    u"Unità di misura",                      // CVMSG_MEASUREUNITS
    u"Unità",                                // CVMSG_UNITS
    u"Tasso",                                // CVMSG_RATE
    u"Tutte le immagini",                    // CVMSG_ALLGRAPHICS
    u"Video for Windows",                    // CVMSG_VIDEOFORWINDOWS
    u"File",                                 // CVMSG_FILE
    u"Memoria",                              // CVMSG_MEM
    u"Aggiorna automaticamente l'anteprima", // CVMSG_LOCKPREVIEWHINT
    u"Stampa tutto",                         // CVMSG_PRINTALL
    u"Stampa selezionate",                   // CVMSG_PRINTSELECTED
    u"File grafici comuni",                  // CVMSG_COMMONGRAPHICFILES
    u"Tutti i file",                         // CVMSG_ALLFILES
    u"HSV",                                  // CVMSG_HSV
    u"HSL",                                  // CVMSG_HSL
    u"RGB",                                  // CVMSG_RGB
    u"FFT",                                  // CVMSG_FFT
    u"Nitidezza",                            // CVMSG_SHARPEN
    u"Canali",                               // CVMSG_CHANNELS
    u"pixel",                                // CVMSG_PIXEL
    u"fotogrammi",                           // CVMSG_FRAMES
    u"bit",                                  // CVMSG_BIT
    u"byte",                                 // CVMSG_BYTE
    u"dpi",                                  // CVMSG_DPI
    u"KB",                                   // CVMSG_KB
    u"Adatta",                               // CVMSG_FIT
    u"Non compresso",                        // CVMSG_UNCOMPRESSED

    u"I margini sono limitati a quanto sta sulla carta", // CVMSG_MARGINSHELD
    u"I margini non lasciano spazio sulla carta",        // CVMSG_NOROOMONPAPER
});

// Translate by the message a row stands for, not by likeness to a neighbouring table: "Alto" is
// the height here but the top edge in the Italian table, where the height is "Altezza". CVMSG_OPEN
// and CVMSG_CLOSE are nouns, "Apertura" and "Cierre", following the morphological filter rows,
// while the verb "Cerrar" belongs to CVMSG_CLOSE2, so the two close messages cannot share one
// text. Other texts do repeat, such as "Valor" for CVMSG_VALUE and CVMSG_VALUE2, so a text does
// not identify its message and both rows must stay to keep later positions right.
constinit const qm::TBuiltinWords qm::kSpanishWords = qm::BuiltinWords({
    u"Vista Previa",                          // CVMSG_PREVIEW
    u"Original",                              // CVMSG_SOURCE
    u"Resultado",                             // CVMSG_RESULT
    u"Aceptar",                               // CVMSG_OK
    u"Cancelar",                              // CVMSG_CANCEL
    u"Bloquear Vista Previa",                 // CVMSG_LOCKPREVIEW
    u"Copiar resultado al original",          // CVMSG_COPYRESULTTOSOURCE
    u"Contraste",                             // CVMSG_CONTRAST
    u"Brillo",                                // CVMSG_BRIGHTNESS
    u"Tono",                                  // CVMSG_HUE
    u"Saturación",                            // CVMSG_SATURATION
    u"Valor",                                 // CVMSG_VALUE
    u"Color base",                            // CVMSG_BASECOLOR
    u"Color nuevo",                           // CVMSG_NEWCOLOR
    u"Luminosidad",                           // CVMSG_LUMINOSITY
    u"Rojo",                                  // CVMSG_RED
    u"Verde",                                 // CVMSG_GREEN
    u"Azul",                                  // CVMSG_BLUE
    u"Valores del filtro",                    // CVMSG_FILTERVALUES
    u"Predefinidos",                          // CVMSG_PRESETS
    u"Divisor",                               // CVMSG_DIVISOR
    u"Cargar",                                // CVMSG_LOAD
    u"Guardar",                               // CVMSG_SAVE
    u"Ecualización",                          // CVMSG_EQUALIZATION
    u"Umbral",                                // CVMSG_THRESHOLD
    u"Ecualizar",                             // CVMSG_EQUALIZE
    u"Histograma",                            // CVMSG_HISTOGRAM
    u"Gris",                                  // CVMSG_GRAY
    u"Luz",                                   // CVMSG_LIGHT
    u"Izquierda",                             // CVMSG_LEFT
    u"Arriba",                                // CVMSG_TOP
    u"Ancho",                                 // CVMSG_WIDTH
    u"Alto",                                  // CVMSG_HEIGHT
    u"Color de luz",                          // CVMSG_COLOR
    u"Cantidad de imagen original",           // CVMSG_SOURCEIMAGEQUANTITY
    u"Lente",                                 // CVMSG_LENS
    u"Refracción",                            // CVMSG_REFRACTION
    u"Vista previa de parámetros",            // CVMSG_PARAMETERSPREVIEW
    u"Calidad",                               // CVMSG_QUALITY
    u"Método DCT",                            // CVMSG_DCTMETHOD
    u"Factor de suavizado",                   // CVMSG_SMOOTHINGFACTOR
    u"Escala de grises",                      // CVMSG_GRAYSCALE
    u"Huffman óptimo",                        // CVMSG_OPTIMALHUFFMAN
    u"Tamaño original",                       // CVMSG_ORIGINALSIZE
    u"Tamaño comprimido",                     // CVMSG_COMPRESSEDSIZE
    u"Avanzado",                              // CVMSG_ADVANCED
    u"Progresivo",                            // CVMSG_PROGRESSIVE
    u"Compresión",                            // CVMSG_COMPRESSION
    u"Índice de imagen",                      // CVMSG_IMAGEINDEX
    u"Fotométrico",                           // CVMSG_PHOTOMETRIC
    u"Información del documento escaneado",   // CVMSG_SCANNDEDDOCUMENTINFO
    u"Nombre",                                // CVMSG_NAME
    u"Descripción",                           // CVMSG_DESCRIPTION
    u"Nombre de página",                      // CVMSG_PAGENAME
    u"Número de página",                      // CVMSG_PAGENUMBER
    u"de",                                    // CVMSG_OF
    u"Posición horiz. (pulgadas)",            // CVMSG_HORIZPOSITIONINCH
    u"Posición vert. (pulgadas)",             // CVMSG_VERTPOSITIONINCH
    u"Colores",                               // CVMSG_COLORS
    u"Transparente",                          // CVMSG_TRANSPARENT
    u"Color transparente",                    // CVMSG_TRANSPARENTCOLOR
    u"Entrelazado",                           // CVMSG_INTERLACED
    u"Fondo",                                 // CVMSG_BACKGROUND
    u"Posición horiz.",                       // CVMSG_HORIZPOSITION
    u"Posición vert.",                        // CVMSG_VERTPOSITION
    u"Tiempo de retardo",                     // CVMSG_DELAYTIME
    u"Filtro",                                // CVMSG_FILTER
    u"Onda",                                  // CVMSG_WAVE
    u"Amplitud",                              // CVMSG_AMPLITUDE
    u"Longitud de onda",                      // CVMSG_WAVELENGTH
    u"Fase",                                  // CVMSG_PHASE
    u"Reflectante",                           // CVMSG_REFLECTIVE
    u"Filtro de usuario",                     // CVMSG_USERFILTER
    u"Filtros morfológicos",                  // CVMSG_MORPHFILTER
    u"Tamaño de ventana",                     // CVMSG_WINDOWSIZE
    u"Máximo",                                // CVMSG_MAXIMUM
    u"Minimum",                               // CVMSG_MINIMUM
    u"Apertura",                              // CVMSG_OPEN
    u"Cierre",                                // CVMSG_CLOSE
    u"Girar",                                 // CVMSG_ROTATE
    u"Voltear",                               // CVMSG_FLIP
    u"Horizontal",                            // CVMSG_FLIPHOR
    u"Vertical",                              // CVMSG_FLIPVER
    u"Imagen en el dominio de la frecuencia", // CVMSG_FREQUENCYDOMAINIMAGE
    u"Seleccione la región a limpiar",        // CVMSG_SELECTTHEREGIONTOCLEAR
    u"Borrar",                                // CVMSG_CLEAR
    u"Restablecer",                           // CVMSG_RESET
    u"Animar",                                // CVMSG_ANIMATE
    u"Cargar filtro",                         // CVMSG_LOADFILTER
    u"Guardar filtro",                        // CVMSG_SAVEFILTER
    u"Mapa de relieve",                       // CVMSG_BUMPMAP
    u"Imprimir",                              // CVMSG_PRINT
    u"Márgenes",                              // CVMSG_MARGINS
    u"pulgadas",                              // CVMSG_INCHES
    u"Derecha",                               // CVMSG_RIGHT
    u"Abajo",                                 // CVMSG_BOTTOM
    u"Posición",                              // CVMSG_POSITION
    u"Tamaño",                                // CVMSG_SIZE
    u"Normal",                                // CVMSG_NORMAL
    u"Ajustar a la página",                   // CVMSG_FITTOPAGE
    u"Estirar a la página",                   // CVMSG_STRETCHTOPAGE
    u"Tamaño especificado",                   // CVMSG_SPECIFIEDSIZE
    u"Corrección gamma",                      // CVMSG_GAMMACORRECTION
    u"Valor",                                 // CVMSG_VALUE2
    u"Configurar impresión",                  // CVMSG_PRINTSETUP
    u"Margen izquierdo",                      // CVMSG_LEFTMARGIN
    u"Margen superior",                       // CVMSG_TOPMARGIN
    u"Margen derecho",                        // CVMSG_RIGHTMARGIN
    u"Margen inferior",                       // CVMSG_BOTTOMMARGIN
    u"Posición/tamaño",                       // CVMSG_LOCATIONSIZE
    u"Arriba a la izquierda",                 // CVMSG_TOPLEFT
    u"Arriba al centro",                      // CVMSG_TOPCENTER
    u"Arriba a la derecha",                   // CVMSG_TOPRIGHT
    u"Centro a la izquierda",                 // CVMSG_CENTERLEFT
    u"Centro",                                // CVMSG_CENTER
    u"Centro a la derecha",                   // CVMSG_CENTERRIGHT
    u"Abajo a la izquierda",                  // CVMSG_BOTTOMLEFT
    u"Abajo al centro",                       // CVMSG_BOTTOMCENTER
    u"Abajo a la derecha",                    // CVMSG_BOTTOMRIGHT
    u"Cerrar",                                // CVMSG_CLOSE2
    u"Aplicar",                               // CVMSG_APPLY
    u"Unidades de medida",                    // CVMSG_MEASUREUNITS
    u"Unidades",                              // CVMSG_UNITS
    u"Rate",                                  // CVMSG_RATE
    u"Todos los gráficos",                    // CVMSG_ALLGRAPHICS
    u"Video for Windows",                     // CVMSG_VIDEOFORWINDOWS
    u"Archivo",                               // CVMSG_FILE
    u"Memoria",                               // CVMSG_MEM
    u"Bloquear Vista Previa",                 // CVMSG_LOCKPREVIEWHINT
    u"Imprimir todo",                         // CVMSG_PRINTALL
    u"Imprimir selección",                    // CVMSG_PRINTSELECTED
    u"Archivos gráficos comunes",             // CVMSG_COMMONGRAPHICFILES
    u"Todos los archivos",                    // CVMSG_ALLFILES
    u"HSV",                                   // CVMSG_HSV
    u"HSL",                                   // CVMSG_HSL
    u"RGB",                                   // CVMSG_RGB
    u"FFT",                                   // CVMSG_FFT
    u"Enfocar",                               // CVMSG_SHARPEN
    u"Canales",                               // CVMSG_CHANNELS
    u"píxeles",                               // CVMSG_PIXEL
    u"fotogramas",                            // CVMSG_FRAMES
    u"bit",                                   // CVMSG_BIT
    u"bytes",                                 // CVMSG_BYTE
    u"dpi",                                   // CVMSG_DPI
    u"KB",                                    // CVMSG_KB
    u"Ajustar",                               // CVMSG_FIT
    u"Sin comprimir",                         // CVMSG_UNCOMPRESSED

    u"Los márgenes se limitan a lo que cabe en el papel", // CVMSG_MARGINSHELD
    u"Los márgenes no dejan espacio en el papel",         // CVMSG_NOROOMONPAPER
});

// Some rows are fragments whose wording depends on the text around them. CVMSG_OF is "sur", as in
// "page 2 sur 5", where the other three tables use "di" or "de", and CVMSG_FRAMES is "images", the
// usual French word for animation frames. The flip directions are adverbs, "Horizontalement" and
// "Verticalement", so that they read on from the verb "Retourner". Accented letters stand directly
// in the literals, so the compiler must read the source in the encoding it was saved in, or texts
// such as "Égaliser" come out garbled. The blank line before the last two rows is only layout and
// takes up no position.
constinit const qm::TBuiltinWords qm::kFrenchWords = qm::BuiltinWords({
    u"Prévisualisation",                  // CVMSG_PREVIEW
    u"Source",                            // CVMSG_SOURCE
    u"Résultat",                          // CVMSG_RESULT
    u"Ok",                                // CVMSG_OK
    u"Annuler",                           // CVMSG_CANCEL
    u"Bloquer la prévisualisation",       // CVMSG_LOCKPREVIEW
    u"Copier le résultat dans la source", // CVMSG_COPYRESULTTOSOURCE
    u"Contraste",                         // CVMSG_CONTRAST
    u"Luminosité",                        // CVMSG_BRIGHTNESS
    u"Teinte",                            // CVMSG_HUE
    u"Saturation",                        // CVMSG_SATURATION
    u"Valeur",                            // CVMSG_VALUE
    u"Couleur de base",                   // CVMSG_BASECOLOR
    u"Nouvelle couleur",                  // CVMSG_NEWCOLOR
    u"Luminance",                         // CVMSG_LUMINOSITY
    u"Rouge",                             // CVMSG_RED
    u"Vert",                              // CVMSG_GREEN
    u"Bleu",                              // CVMSG_BLUE
    u"Valeurs du filtre",                 // CVMSG_FILTERVALUES
    u"Préréglages",                       // CVMSG_PRESETS
    u"Diviseur",                          // CVMSG_DIVISOR
    u"Charger",                           // CVMSG_LOAD
    u"Enregistrer",                       // CVMSG_SAVE
    u"Égalisation",                       // CVMSG_EQUALIZATION
    u"Seuil",                             // CVMSG_THRESHOLD
    u"Égaliser",                          // CVMSG_EQUALIZE
    u"Histogramme",                       // CVMSG_HISTOGRAM
    u"Gris",                              // CVMSG_GRAY
    u"Lumière",                           // CVMSG_LIGHT
    u"Gauche",                            // CVMSG_LEFT
    u"Haut",                              // CVMSG_TOP
    u"Largeur",                           // CVMSG_WIDTH
    u"Hauteur",                           // CVMSG_HEIGHT
    u"Couleur",                           // CVMSG_COLOR
    u"Quantité d'image source",           // CVMSG_SOURCEIMAGEQUANTITY
    u"Lentille",                          // CVMSG_LENS
    u"Réfraction",                        // CVMSG_REFRACTION
    u"Prévisualisation des paramètres",   // CVMSG_PARAMETERSPREVIEW
    u"Qualité",                           // CVMSG_QUALITY
    u"Méthode DCT",                       // CVMSG_DCTMETHOD
    u"Facteur de lissage",                // CVMSG_SMOOTHINGFACTOR
    u"Niveaux de gris",                   // CVMSG_GRAYSCALE
    u"Huffman optimal",                   // CVMSG_OPTIMALHUFFMAN
    u"Taille d'origine",                  // CVMSG_ORIGINALSIZE
    u"Taille compressée",                 // CVMSG_COMPRESSEDSIZE
    u"Avancé",                            // CVMSG_ADVANCED
    u"Progressif",                        // CVMSG_PROGRESSIVE
    u"Compression",                       // CVMSG_COMPRESSION
    u"Index de l'image",                  // CVMSG_IMAGEINDEX
    u"Photométrie",                       // CVMSG_PHOTOMETRIC
    u"Infos du document numérisé",        // CVMSG_SCANNDEDDOCUMENTINFO
    u"Nom",                               // CVMSG_NAME
    u"Description",                       // CVMSG_DESCRIPTION
    u"Nom de la page",                    // CVMSG_PAGENAME
    u"Numéro de page",                    // CVMSG_PAGENUMBER
    u"sur",                               // CVMSG_OF
    u"Position horiz. (pouces)",          // CVMSG_HORIZPOSITIONINCH
    u"Position vert. (pouces)",           // CVMSG_VERTPOSITIONINCH
    u"Couleurs",                          // CVMSG_COLORS
    u"Transparent",                       // CVMSG_TRANSPARENT
    u"Couleur transparente",              // CVMSG_TRANSPARENTCOLOR
    u"Entrelacé",                         // CVMSG_INTERLACED
    u"Arrière-plan",                      // CVMSG_BACKGROUND
    u"Position horiz.",                   // CVMSG_HORIZPOSITION
    u"Position vert.",                    // CVMSG_VERTPOSITION
    u"Délai",                             // CVMSG_DELAYTIME
    u"Filtre",                            // CVMSG_FILTER
    u"Onde",                              // CVMSG_WAVE
    u"Amplitude",                         // CVMSG_AMPLITUDE
    u"Longueur d'onde",                   // CVMSG_WAVELENGTH
    u"Phase",                             // CVMSG_PHASE
    u"Réfléchissant",                     // CVMSG_REFLECTIVE
    u"Filtre utilisateur",                // CVMSG_USERFILTER
    u"Filtres morphologiques",            // CVMSG_MORPHFILTER
    u"Taille de la fenêtre",              // CVMSG_WINDOWSIZE
    u"Maximum",                           // CVMSG_MAXIMUM
    u"Minimum",                           // CVMSG_MINIMUM
    u"Ouverture",                         // CVMSG_OPEN
    u"Fermeture",                         // CVMSG_CLOSE
    u"Rotation",                          // CVMSG_ROTATE
    u"Retourner",                         // CVMSG_FLIP
    u"Horizontalement",                   // CVMSG_FLIPHOR
    u"Verticalement",                     // CVMSG_FLIPVER
    u"Image dans le domaine fréquentiel", // CVMSG_FREQUENCYDOMAINIMAGE
    u"Sélectionnez la région à nettoyer", // CVMSG_SELECTTHEREGIONTOCLEAR
    u"Effacer",                           // CVMSG_CLEAR
    u"Réinitialiser",                     // CVMSG_RESET
    u"Animer",                            // CVMSG_ANIMATE
    u"Charger un filtre",                 // CVMSG_LOADFILTER
    u"Enregistrer le filtre",             // CVMSG_SAVEFILTER
    u"Carte de relief",                   // CVMSG_BUMPMAP
    u"Imprimer",                          // CVMSG_PRINT
    u"Marges",                            // CVMSG_MARGINS
    u"pouces",                            // CVMSG_INCHES
    u"Droite",                            // CVMSG_RIGHT
    u"Bas",                               // CVMSG_BOTTOM
    u"Position",                          // CVMSG_POSITION
    u"Taille",                            // CVMSG_SIZE
    u"Normal",                            // CVMSG_NORMAL
    u"Ajuster à la page",                 // CVMSG_FITTOPAGE
    u"Étirer sur la page",                // CVMSG_STRETCHTOPAGE
    u"Taille spécifiée",                  // CVMSG_SPECIFIEDSIZE
    u"Correction gamma",                  // CVMSG_GAMMACORRECTION
    u"Valeur",                            // CVMSG_VALUE2
    u"Configuration de l'impression",     // CVMSG_PRINTSETUP
    u"Marge gauche",                      // CVMSG_LEFTMARGIN
    u"Marge haute",                       // CVMSG_TOPMARGIN
    u"Marge droite",                      // CVMSG_RIGHTMARGIN
    u"Marge basse",                       // CVMSG_BOTTOMMARGIN
    u"Position/taille",                   // CVMSG_LOCATIONSIZE
    u"En haut à gauche",                  // CVMSG_TOPLEFT
    u"En haut au centre",                 // CVMSG_TOPCENTER
    u"En haut à droite",                  // CVMSG_TOPRIGHT
    u"Au centre à gauche",                // CVMSG_CENTERLEFT
    u"Centre",                            // CVMSG_CENTER
    u"Au centre à droite",                // CVMSG_CENTERRIGHT
    u"En bas à gauche",                   // CVMSG_BOTTOMLEFT
    u"En bas au centre",                  // CVMSG_BOTTOMCENTER
    u"En bas à droite",                   // CVMSG_BOTTOMRIGHT
    u"Fermer",                            // CVMSG_CLOSE2
    u"Appliquer",                         // CVMSG_APPLY
    u"Unités de mesure",                  // CVMSG_MEASUREUNITS
    u"Unités",                            // CVMSG_UNITS
    u"Rate",                              // CVMSG_RATE
    u"Tous les graphiques",               // CVMSG_ALLGRAPHICS
    u"Video for Windows",                 // CVMSG_VIDEOFORWINDOWS
    u"Fichier",                           // CVMSG_FILE
    u"Mémoire",                           // CVMSG_MEM
    u"Bloquer la prévisualisation",       // CVMSG_LOCKPREVIEWHINT
    u"Tout imprimer",                     // CVMSG_PRINTALL
    u"Imprimer la sélection",             // CVMSG_PRINTSELECTED
    u"Fichiers graphiques courants",      // CVMSG_COMMONGRAPHICFILES
    u"Tous les fichiers",                 // CVMSG_ALLFILES
    u"HSV",                               // CVMSG_HSV
    u"HSL",                               // CVMSG_HSL
    u"RGB",                               // CVMSG_RGB
    u"FFT",                               // CVMSG_FFT
    u"Netteté",                           // CVMSG_SHARPEN
    u"Canaux",                            // CVMSG_CHANNELS
    u"pixels",                            // CVMSG_PIXEL
    u"images",                            // CVMSG_FRAMES
    u"bit",                               // CVMSG_BIT
    u"octets",                            // CVMSG_BYTE
    u"dpi",                               // CVMSG_DPI
    u"KB",                                // CVMSG_KB
    u"Ajuster",                           // CVMSG_FIT
    u"Non compressé",                     // CVMSG_UNCOMPRESSED

    u"Les marges sont limitées à ce qui tient sur le papier", // CVMSG_MARGINSHELD
    u"Les marges ne laissent aucune place sur le papier",     // CVMSG_NOROOMONPAPER
});

// The vocabulary is Brazilian, with "Salvar" and "Arquivo" where European Portuguese would have
// "Guardar" and "Ficheiro", so new rows should keep to that usage. The edges are the adjectives
// "Superior" and "Inferior", and the nine placement rows from CVMSG_TOPLEFT to CVMSG_BOTTOMRIGHT
// build on the same words: "Superior esquerdo", "Centro direito", "Inferior central". They run
// left, centre, right within top, middle and bottom, so swapping two of them would still compile
// but label the wrong placement. The definition uses a qualified name, as the other three do,
// which C++ accepts only if namespace qm has already declared it, so a further language table
// needs its declaration first.
constinit const qm::TBuiltinWords qm::kPortugueseWords = qm::BuiltinWords({
    u"Visualizar",                            // CVMSG_PREVIEW
    u"Original",                              // CVMSG_SOURCE
    u"Resultado",                             // CVMSG_RESULT
    u"OK",                                    // CVMSG_OK
    u"Cancelar",                              // CVMSG_CANCEL
    u"Bloquear Visualização",                 // CVMSG_LOCKPREVIEW
    u"Copiar resultado para o original",      // CVMSG_COPYRESULTTOSOURCE
    u"Contraste",                             // CVMSG_CONTRAST
    u"Brilho",                                // CVMSG_BRIGHTNESS
    u"Matiz",                                 // CVMSG_HUE
    u"Saturação",                             // CVMSG_SATURATION
    u"Valor",                                 // CVMSG_VALUE
    u"Cor base",                              // CVMSG_BASECOLOR
    u"Nova cor",                              // CVMSG_NEWCOLOR
    u"Luminosidade",                          // CVMSG_LUMINOSITY
    u"Vermelho",                              // CVMSG_RED
    u"Verde",                                 // CVMSG_GREEN
    u"Azul",                                  // CVMSG_BLUE
    u"Valores do filtro",                     // CVMSG_FILTERVALUES
    u"Predefinições",                         // CVMSG_PRESETS
    u"Divisor",                               // CVMSG_DIVISOR
    u"Carregar",                              // CVMSG_LOAD
    u"Salvar",                                // CVMSG_SAVE
    u"Equalização",                           // CVMSG_EQUALIZATION
    u"Limiar",                                // CVMSG_THRESHOLD
    u"Equalizar",                             // CVMSG_EQUALIZE
    u"Histograma",                            // CVMSG_HISTOGRAM
    u"Cinza",                                 // CVMSG_GRAY
    u"Luz",                                   // CVMSG_LIGHT
    u"Esquerda",                              // CVMSG_LEFT
    u"Superior",                              // CVMSG_TOP
    u"Largura",                               // CVMSG_WIDTH
    u"Altura",                                // CVMSG_HEIGHT
    u"Cor",                                   // CVMSG_COLOR
    u"Quantidade da imagem original",         // CVMSG_SOURCEIMAGEQUANTITY
    u"Lente",                                 // CVMSG_LENS
    u"Refração",                              // CVMSG_REFRACTION
    u"Visualizar parâmetros",                 // CVMSG_PARAMETERSPREVIEW
    u"Qualidade",                             // CVMSG_QUALITY
    u"Método DCT",                            // CVMSG_DCTMETHOD
    u"Fator de suavização",                   // CVMSG_SMOOTHINGFACTOR
    u"Escala de cinza",                       // CVMSG_GRAYSCALE
    u"Huffman otimizado",                     // CVMSG_OPTIMALHUFFMAN
    u"Tamanho original",                      // CVMSG_ORIGINALSIZE
    u"Tamanho comprimido",                    // CVMSG_COMPRESSEDSIZE
    u"Avançado",                              // CVMSG_ADVANCED
    u"Progressivo",                           // CVMSG_PROGRESSIVE
    u"Compressão",                            // CVMSG_COMPRESSION
    u"Índice da imagem",                      // CVMSG_IMAGEINDEX
    u"Fotométrico",                           // CVMSG_PHOTOMETRIC
    u"Informações do documento digitalizado", // CVMSG_SCANNDEDDOCUMENTINFO
    u"Nome",                                  // CVMSG_NAME
    u"Descrição",                             // CVMSG_DESCRIPTION
    u"Nome da página",                        // CVMSG_PAGENAME
    u"Número da página",                      // CVMSG_PAGENUMBER
    u"de",                                    // CVMSG_OF
    u"Posição horiz. (polegadas)",            // CVMSG_HORIZPOSITIONINCH
    u"Posição vert. (polegadas)",             // CVMSG_VERTPOSITIONINCH
    u"Cores",                                 // CVMSG_COLORS
    u"Transparente",                          // CVMSG_TRANSPARENT
    u"Cor transparente",                      // CVMSG_TRANSPARENTCOLOR
    u"Entrelaçado",                           // CVMSG_INTERLACED
    u"Fundo",                                 // CVMSG_BACKGROUND
    u"Posição horiz.",                        // CVMSG_HORIZPOSITION
    u"Posição vert.",                         // CVMSG_VERTPOSITION
    u"Tempo de atraso",                       // CVMSG_DELAYTIME
    u"Filtro",                                // CVMSG_FILTER
    u"Onda",                                  // CVMSG_WAVE
    u"Amplitude",                             // CVMSG_AMPLITUDE
    u"Comprimento de onda",                   // CVMSG_WAVELENGTH
    u"Fase",                                  // CVMSG_PHASE
    u"Refletivo",                             // CVMSG_REFLECTIVE
    u"Filtro do usuário",                     // CVMSG_USERFILTER
    u"Filtros morfológicos",                  // CVMSG_MORPHFILTER
    u"Tamanho da janela",                     // CVMSG_WINDOWSIZE
    u"Máximo",                                // CVMSG_MAXIMUM
    u"Mínimo",                                // CVMSG_MINIMUM
    u"Abertura",                              // CVMSG_OPEN
    u"Fechamento",                            // CVMSG_CLOSE
    u"Girar",                                 // CVMSG_ROTATE
    u"Inverter",                              // CVMSG_FLIP
    u"Horizontal",                            // CVMSG_FLIPHOR
    u"Vertical",                              // CVMSG_FLIPVER
    u"Imagem no domínio da frequência",       // CVMSG_FREQUENCYDOMAINIMAGE
    u"Selecione a região a limpar",           // CVMSG_SELECTTHEREGIONTOCLEAR
    u"Limpar",                                // CVMSG_CLEAR
    u"Redefinir",                             // CVMSG_RESET
    u"Animar",                                // CVMSG_ANIMATE
    u"Carregar filtro",                       // CVMSG_LOADFILTER
    u"Salvar filtro",                         // CVMSG_SAVEFILTER
    u"Mapa de relevo",                        // CVMSG_BUMPMAP
    u"Imprimir",                              // CVMSG_PRINT
    u"Margens",                               // CVMSG_MARGINS
    u"polegadas",                             // CVMSG_INCHES
    u"Direita",                               // CVMSG_RIGHT
    u"Inferior",                              // CVMSG_BOTTOM
    u"Posição",                               // CVMSG_POSITION
    u"Tamanho",                               // CVMSG_SIZE
    u"Normal",                                // CVMSG_NORMAL
    u"Ajustar à página",                      // CVMSG_FITTOPAGE
    u"Esticar na página",                     // CVMSG_STRETCHTOPAGE
    u"Tamanho especificado",                  // CVMSG_SPECIFIEDSIZE
    u"Correção de gama",                      // CVMSG_GAMMACORRECTION
    u"Valor",                                 // CVMSG_VALUE2
    u"Configurar impressão",                  // CVMSG_PRINTSETUP
    u"Margem esquerda",                       // CVMSG_LEFTMARGIN
    u"Margem superior",                       // CVMSG_TOPMARGIN
    u"Margem direita",                        // CVMSG_RIGHTMARGIN
    u"Margem inferior",                       // CVMSG_BOTTOMMARGIN
    u"Posição/tamanho",                       // CVMSG_LOCATIONSIZE
    u"Superior esquerdo",                     // CVMSG_TOPLEFT
    u"Superior central",                      // CVMSG_TOPCENTER
    u"Superior direito",                      // CVMSG_TOPRIGHT
    u"Centro esquerdo",                       // CVMSG_CENTERLEFT
    u"Centro",                                // CVMSG_CENTER
    u"Centro direito",                        // CVMSG_CENTERRIGHT
    u"Inferior esquerdo",                     // CVMSG_BOTTOMLEFT
    u"Inferior central",                      // CVMSG_BOTTOMCENTER
    u"Inferior direito",                      // CVMSG_BOTTOMRIGHT
    u"Fechar",                                // CVMSG_CLOSE2
    u"Aplicar",                               // CVMSG_APPLY
    u"Unidades de medida",                    // CVMSG_MEASUREUNITS
    u"Unidades",                              // CVMSG_UNITS
    u"Rate",                                  // CVMSG_RATE
    u"Todos os gráficos",                     // CVMSG_ALLGRAPHICS
    u"Video for Windows",                     // CVMSG_VIDEOFORWINDOWS
    u"Arquivo",                               // CVMSG_FILE
    u"Memória",                               // CVMSG_MEM
    u"Bloquear Visualização",                 // CVMSG_LOCKPREVIEWHINT
    u"Imprimir tudo",                         // CVMSG_PRINTALL
    u"Imprimir selecionados",                 // CVMSG_PRINTSELECTED
    u"Arquivos gráficos comuns",              // CVMSG_COMMONGRAPHICFILES
    u"Todos os arquivos",                     // CVMSG_ALLFILES
    u"HSV",                                   // CVMSG_HSV
    u"HSL",                                   // CVMSG_HSL
    u"RGB",                                   // CVMSG_RGB
    u"FFT",                                   // CVMSG_FFT
    u"Nitidez",                               // CVMSG_SHARPEN
    u"Canais",                                // CVMSG_CHANNELS
    u"pixels",                                // CVMSG_PIXEL
    u"quadros",                               // CVMSG_FRAMES
    u"bit",                                   // CVMSG_BIT
    u"bytes",                                 // CVMSG_BYTE
    u"dpi",                                   // CVMSG_DPI
    u"KB",                                    // CVMSG_KB
    u"Ajustar",                               // CVMSG_FIT
    u"Sem compressão",                        // CVMSG_UNCOMPRESSED

    u"As margens são limitadas ao que cabe no papel", // CVMSG_MARGINSHELD
    u"As margens não deixam espaço no papel",         // CVMSG_NOROOMONPAPER
});
