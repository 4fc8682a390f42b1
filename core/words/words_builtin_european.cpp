// The built-in interface words of Greek, Russian, Polish, Czech, Finnish and Turkish.
#include "core/words/words_builtin.h"

// Holds the interface words for six languages as constant tables, one per language, each built
// from a plain list of UTF-16 literals. The lists carry no message ids except in the trailing
// comments, which the compiler ignores, so a word's position alone ties it to its message. The six
// lists follow one order, and a message added, removed or moved in one must change the same way in
// all. Leaving out the second Greek word, for example, would put "Αποτέλεσμα" in the CVMSG_SOURCE
// place and shift every later word too. constinit makes the build fail unless a table can be
// initialised at compile time, so other static initialisers can read it.
constinit const qm::TBuiltinWords qm::kGreekWords = qm::BuiltinWords({
    u"Προεπισκόπηση",                      // CVMSG_PREVIEW
    u"Αρχικό",                             // CVMSG_SOURCE
    u"Αποτέλεσμα",                         // CVMSG_RESULT
    u"ΟΚ",                                 // CVMSG_OK
    u"Άκυρο",                              // CVMSG_CANCEL
    u"Κλείδωμα προεπισκόπησης",            // CVMSG_LOCKPREVIEW
    u"Αντιγραφή αποτελέσματος στο αρχικό", // CVMSG_COPYRESULTTOSOURCE
    u"Αντίθεση",                           // CVMSG_CONTRAST
    u"Φωτεινότητα",                        // CVMSG_BRIGHTNESS
    u"Απόχρωση",                           // CVMSG_HUE
    u"Κορεσμός",                           // CVMSG_SATURATION
    u"Τιμή",                               // CVMSG_VALUE
    u"Βασικό χρώμα",                       // CVMSG_BASECOLOR
    u"Νέο χρώμα",                          // CVMSG_NEWCOLOR
    u"Λαμπρότητα",                         // CVMSG_LUMINOSITY
    u"Κόκκινο",                            // CVMSG_RED
    u"Πράσινο",                            // CVMSG_GREEN
    u"Μπλε",                               // CVMSG_BLUE
    u"Τιμές φίλτρου",                      // CVMSG_FILTERVALUES
    u"Προεπιλογές",                        // CVMSG_PRESETS
    u"Διαιρέτης",                          // CVMSG_DIVISOR
    u"Φόρτωση",                            // CVMSG_LOAD
    u"Αποθήκευση",                         // CVMSG_SAVE
    u"Ισοστάθμιση",                        // CVMSG_EQUALIZATION
    u"Κατώφλι",                            // CVMSG_THRESHOLD
    u"Ισοστάθμιση",                        // CVMSG_EQUALIZE
    u"Ιστόγραμμα",                         // CVMSG_HISTOGRAM
    u"Γκρι",                               // CVMSG_GRAY
    u"Φως",                                // CVMSG_LIGHT
    u"Αριστερά",                           // CVMSG_LEFT
    u"Πάνω",                               // CVMSG_TOP
    u"Πλάτος",                             // CVMSG_WIDTH
    u"Ύψος",                               // CVMSG_HEIGHT
    u"Χρώμα",                              // CVMSG_COLOR
    u"Ποσοστό αρχικής εικόνας",            // CVMSG_SOURCEIMAGEQUANTITY
    u"Φακός",                              // CVMSG_LENS
    u"Διάθλαση",                           // CVMSG_REFRACTION
    u"Προεπισκόπηση παραμέτρων",           // CVMSG_PARAMETERSPREVIEW
    u"Ποιότητα",                           // CVMSG_QUALITY
    u"Μέθοδος DCT",                        // CVMSG_DCTMETHOD
    u"Συντελεστής εξομάλυνσης",            // CVMSG_SMOOTHINGFACTOR
    u"Κλίμακα του γκρι",                   // CVMSG_GRAYSCALE
    u"Βέλτιστος Huffman",                  // CVMSG_OPTIMALHUFFMAN
    u"Αρχικό μέγεθος",                     // CVMSG_ORIGINALSIZE
    u"Συμπιεσμένο μέγεθος",                // CVMSG_COMPRESSEDSIZE
    u"Για προχωρημένους",                  // CVMSG_ADVANCED
    u"Προοδευτική",                        // CVMSG_PROGRESSIVE
    u"Συμπίεση",                           // CVMSG_COMPRESSION
    u"Δείκτης εικόνας",                    // CVMSG_IMAGEINDEX
    u"Φωτομετρία",                         // CVMSG_PHOTOMETRIC
    u"Πληροφορίες σαρωμένου εγγράφου",     // CVMSG_SCANNDEDDOCUMENTINFO
    u"Όνομα",                              // CVMSG_NAME
    u"Περιγραφή",                          // CVMSG_DESCRIPTION
    u"Όνομα σελίδας",                      // CVMSG_PAGENAME
    u"Αριθμός σελίδας",                    // CVMSG_PAGENUMBER
    u"από",                                // CVMSG_OF
    u"Οριζ. θέση (ίντσες)",                // CVMSG_HORIZPOSITIONINCH
    u"Κατακ. θέση (ίντσες)",               // CVMSG_VERTPOSITIONINCH
    u"Χρώματα",                            // CVMSG_COLORS
    u"Διαφανές",                           // CVMSG_TRANSPARENT
    u"Διαφανές χρώμα",                     // CVMSG_TRANSPARENTCOLOR
    u"Πεπλεγμένο",                         // CVMSG_INTERLACED
    u"Φόντο",                              // CVMSG_BACKGROUND
    u"Οριζ. θέση",                         // CVMSG_HORIZPOSITION
    u"Κατακ. θέση",                        // CVMSG_VERTPOSITION
    u"Χρόνος καθυστέρησης",                // CVMSG_DELAYTIME
    u"Φίλτρο",                             // CVMSG_FILTER
    u"Κύμα",                               // CVMSG_WAVE
    u"Πλάτος κύματος",                     // CVMSG_AMPLITUDE
    u"Μήκος κύματος",                      // CVMSG_WAVELENGTH
    u"Φάση",                               // CVMSG_PHASE
    u"Ανακλαστικό",                        // CVMSG_REFLECTIVE
    u"Φίλτρο χρήστη",                      // CVMSG_USERFILTER
    u"Μορφολογικά φίλτρα",                 // CVMSG_MORPHFILTER
    u"Μέγεθος παραθύρου",                  // CVMSG_WINDOWSIZE
    u"Μέγιστο",                            // CVMSG_MAXIMUM
    u"Ελάχιστο",                           // CVMSG_MINIMUM
    u"Άνοιγμα",                            // CVMSG_OPEN
    u"Κλείσιμο",                           // CVMSG_CLOSE
    u"Περιστροφή",                         // CVMSG_ROTATE
    u"Αναστροφή",                          // CVMSG_FLIP
    u"Οριζόντια",                          // CVMSG_FLIPHOR
    u"Κατακόρυφα",                         // CVMSG_FLIPVER
    u"Εικόνα στο πεδίο συχνοτήτων",        // CVMSG_FREQUENCYDOMAINIMAGE
    u"Επιλέξτε την περιοχή για καθαρισμό", // CVMSG_SELECTTHEREGIONTOCLEAR
    u"Καθαρισμός",                         // CVMSG_CLEAR
    u"Επαναφορά",                          // CVMSG_RESET
    u"Κίνηση",                             // CVMSG_ANIMATE
    u"Φόρτωση φίλτρου",                    // CVMSG_LOADFILTER
    u"Αποθήκευση φίλτρου",                 // CVMSG_SAVEFILTER
    u"Χάρτης ανάγλυφου",                   // CVMSG_BUMPMAP
    u"Εκτύπωση",                           // CVMSG_PRINT
    u"Περιθώρια",                          // CVMSG_MARGINS
    u"ίντσες",                             // CVMSG_INCHES
    u"Δεξιά",                              // CVMSG_RIGHT
    u"Κάτω",                               // CVMSG_BOTTOM
    u"Θέση",                               // CVMSG_POSITION
    u"Μέγεθος",                            // CVMSG_SIZE
    u"Κανονικό",                           // CVMSG_NORMAL
    u"Προσαρμογή στη σελίδα",              // CVMSG_FITTOPAGE
    u"Επέκταση στη σελίδα",                // CVMSG_STRETCHTOPAGE
    u"Καθορισμένο μέγεθος",                // CVMSG_SPECIFIEDSIZE
    u"Διόρθωση γάμμα",                     // CVMSG_GAMMACORRECTION
    u"Τιμή",                               // CVMSG_VALUE2
    u"Ρύθμιση εκτύπωσης",                  // CVMSG_PRINTSETUP
    u"Αριστερό περιθώριο",                 // CVMSG_LEFTMARGIN
    u"Πάνω περιθώριο",                     // CVMSG_TOPMARGIN
    u"Δεξί περιθώριο",                     // CVMSG_RIGHTMARGIN
    u"Κάτω περιθώριο",                     // CVMSG_BOTTOMMARGIN
    u"Θέση/μέγεθος",                       // CVMSG_LOCATIONSIZE
    u"Πάνω αριστερά",                      // CVMSG_TOPLEFT
    u"Πάνω στο κέντρο",                    // CVMSG_TOPCENTER
    u"Πάνω δεξιά",                         // CVMSG_TOPRIGHT
    u"Κέντρο αριστερά",                    // CVMSG_CENTERLEFT
    u"Κέντρο",                             // CVMSG_CENTER
    u"Κέντρο δεξιά",                       // CVMSG_CENTERRIGHT
    u"Κάτω αριστερά",                      // CVMSG_BOTTOMLEFT
    u"Κάτω στο κέντρο",                    // CVMSG_BOTTOMCENTER
    u"Κάτω δεξιά",                         // CVMSG_BOTTOMRIGHT
    u"Κλείσιμο",                           // CVMSG_CLOSE2
    u"Εφαρμογή",                           // CVMSG_APPLY
    u"Μονάδες μέτρησης",                   // CVMSG_MEASUREUNITS
    u"Μονάδες",                            // CVMSG_UNITS
    u"Ρυθμός",                             // CVMSG_RATE
    u"Όλα τα γραφικά",                     // CVMSG_ALLGRAPHICS
    u"Video for Windows",                  // CVMSG_VIDEOFORWINDOWS
    u"Αρχείο",                             // CVMSG_FILE
    u"Μνήμη",                              // CVMSG_MEM
    u"Κλείδωμα προεπισκόπησης",            // CVMSG_LOCKPREVIEWHINT
    u"Εκτύπωση όλων",                      // CVMSG_PRINTALL
    u"Εκτύπωση επιλεγμένων",               // CVMSG_PRINTSELECTED
    u"Συνήθη αρχεία γραφικών",             // CVMSG_COMMONGRAPHICFILES
    u"Όλα τα αρχεία",                      // CVMSG_ALLFILES
    u"HSV",                                // CVMSG_HSV
    u"HSL",                                // CVMSG_HSL
    u"RGB",                                // CVMSG_RGB
    u"FFT",                                // CVMSG_FFT
    u"Όξυνση",                             // CVMSG_SHARPEN
    u"Κανάλια",                            // CVMSG_CHANNELS
    u"εικονοστοιχεία",                     // CVMSG_PIXEL
    u"καρέ",                               // CVMSG_FRAMES
    u"bit",                                // CVMSG_BIT
    u"byte",                               // CVMSG_BYTE
    u"dpi",                                // CVMSG_DPI
    u"KB",                                 // CVMSG_KB
    u"Προσαρμογή",                         // CVMSG_FIT
    u"Χωρίς συμπίεση",                     // CVMSG_UNCOMPRESSED

    u"Τα περιθώρια περιορίζονται σε ό,τι χωράει στο χαρτί", // CVMSG_MARGINSHELD
    u"Τα περιθώρια δεν αφήνουν χώρο στο χαρτί",             // CVMSG_NOROOMONPAPER
});

// CVMSG_OPEN and CVMSG_CLOSE are the morphological operations here, "Размыкание" and "Замыкание",
// while CVMSG_CLOSE2 is the ordinary command "Закрыть"; swapping them would put an
// image-processing term where a user expects a command. The unit words are in the form Russian
// needs after numbers such as 5 or 10, so "кадров" is a genitive plural and not the dictionary
// form. CVMSG_VALUE and CVMSG_VALUE2 share the text "Значение" but are separate positions, so
// neither may be dropped as a duplicate. The same holds for "Блокировать", which serves both
// CVMSG_LOCKPREVIEW and CVMSG_LOCKPREVIEWHINT.
constinit const qm::TBuiltinWords qm::kRussianWords = qm::BuiltinWords({
    u"Просмотр",                           // CVMSG_PREVIEW
    u"Оригинал",                           // CVMSG_SOURCE
    u"Результат",                          // CVMSG_RESULT
    u"OK",                                 // CVMSG_OK
    u"Отмена",                             // CVMSG_CANCEL
    u"Блокировать",                        // CVMSG_LOCKPREVIEW
    u"Копировать результат в оригинал",    // CVMSG_COPYRESULTTOSOURCE
    u"Контраст",                           // CVMSG_CONTRAST
    u"Яркость",                            // CVMSG_BRIGHTNESS
    u"Оттенок",                            // CVMSG_HUE
    u"Насыщенность",                       // CVMSG_SATURATION
    u"Значение",                           // CVMSG_VALUE
    u"Базовый цвет",                       // CVMSG_BASECOLOR
    u"Новый цвет",                         // CVMSG_NEWCOLOR
    u"Светлота",                           // CVMSG_LUMINOSITY
    u"Красный",                            // CVMSG_RED
    u"Зелёный",                            // CVMSG_GREEN
    u"Синий",                              // CVMSG_BLUE
    u"Значения фильтра",                   // CVMSG_FILTERVALUES
    u"Предустановки",                      // CVMSG_PRESETS
    u"Делитель",                           // CVMSG_DIVISOR
    u"Загрузить",                          // CVMSG_LOAD
    u"Сохранить",                          // CVMSG_SAVE
    u"Выравнивание",                       // CVMSG_EQUALIZATION
    u"Порог",                              // CVMSG_THRESHOLD
    u"Выровнять",                          // CVMSG_EQUALIZE
    u"Гистограмма",                        // CVMSG_HISTOGRAM
    u"Серый",                              // CVMSG_GRAY
    u"Свет",                               // CVMSG_LIGHT
    u"Слева",                              // CVMSG_LEFT
    u"Сверху",                             // CVMSG_TOP
    u"Ширина",                             // CVMSG_WIDTH
    u"Высота",                             // CVMSG_HEIGHT
    u"Цвет",                               // CVMSG_COLOR
    u"Доля исходного изображения",         // CVMSG_SOURCEIMAGEQUANTITY
    u"Линза",                              // CVMSG_LENS
    u"Преломление",                        // CVMSG_REFRACTION
    u"Просмотр параметров",                // CVMSG_PARAMETERSPREVIEW
    u"Качество",                           // CVMSG_QUALITY
    u"Метод DCT",                          // CVMSG_DCTMETHOD
    u"Коэффициент сглаживания",            // CVMSG_SMOOTHINGFACTOR
    u"Оттенки серого",                     // CVMSG_GRAYSCALE
    u"Оптимальный Хаффман",                // CVMSG_OPTIMALHUFFMAN
    u"Исходный размер",                    // CVMSG_ORIGINALSIZE
    u"Размер после сжатия",                // CVMSG_COMPRESSEDSIZE
    u"Дополнительно",                      // CVMSG_ADVANCED
    u"Прогрессивный",                      // CVMSG_PROGRESSIVE
    u"Сжатие",                             // CVMSG_COMPRESSION
    u"Номер изображения",                  // CVMSG_IMAGEINDEX
    u"Фотометрия",                         // CVMSG_PHOTOMETRIC
    u"Сведения о сканированном документе", // CVMSG_SCANNDEDDOCUMENTINFO
    u"Имя",                                // CVMSG_NAME
    u"Описание",                           // CVMSG_DESCRIPTION
    u"Имя страницы",                       // CVMSG_PAGENAME
    u"Номер страницы",                     // CVMSG_PAGENUMBER
    u"из",                                 // CVMSG_OF
    u"Гориз. позиция (дюймы)",             // CVMSG_HORIZPOSITIONINCH
    u"Верт. позиция (дюймы)",              // CVMSG_VERTPOSITIONINCH
    u"Цвета",                              // CVMSG_COLORS
    u"Прозрачный",                         // CVMSG_TRANSPARENT
    u"Прозрачный цвет",                    // CVMSG_TRANSPARENTCOLOR
    u"Чересстрочный",                      // CVMSG_INTERLACED
    u"Фон",                                // CVMSG_BACKGROUND
    u"Гориз. позиция",                     // CVMSG_HORIZPOSITION
    u"Верт. позиция",                      // CVMSG_VERTPOSITION
    u"Задержка",                           // CVMSG_DELAYTIME
    u"Фильтр",                             // CVMSG_FILTER
    u"Волна",                              // CVMSG_WAVE
    u"Амплитуда",                          // CVMSG_AMPLITUDE
    u"Длина волны",                        // CVMSG_WAVELENGTH
    u"Фаза",                               // CVMSG_PHASE
    u"С отражением",                       // CVMSG_REFLECTIVE
    u"Пользовательский фильтр",            // CVMSG_USERFILTER
    u"Морфологические фильтры",            // CVMSG_MORPHFILTER
    u"Размер окна",                        // CVMSG_WINDOWSIZE
    u"Максимум",                           // CVMSG_MAXIMUM
    u"Минимум",                            // CVMSG_MINIMUM
    u"Размыкание",                         // CVMSG_OPEN
    u"Замыкание",                          // CVMSG_CLOSE
    u"Поворот",                            // CVMSG_ROTATE
    u"Отразить",                           // CVMSG_FLIP
    u"По горизонтали",                     // CVMSG_FLIPHOR
    u"По вертикали",                       // CVMSG_FLIPVER
    u"Изображение в частотной области",    // CVMSG_FREQUENCYDOMAINIMAGE
    u"Выберите область для очистки",       // CVMSG_SELECTTHEREGIONTOCLEAR
    u"Очистить",                           // CVMSG_CLEAR
    u"Сбросить",                           // CVMSG_RESET
    u"Анимация",                           // CVMSG_ANIMATE
    u"Загрузить фильтр",                   // CVMSG_LOADFILTER
    u"Сохранить фильтр",                   // CVMSG_SAVEFILTER
    u"Карта рельефа",                      // CVMSG_BUMPMAP
    u"Печать",                             // CVMSG_PRINT
    u"Поля",                               // CVMSG_MARGINS
    u"дюймы",                              // CVMSG_INCHES
    u"Справа",                             // CVMSG_RIGHT
    u"Снизу",                              // CVMSG_BOTTOM
    u"Положение",                          // CVMSG_POSITION
    u"Размер",                             // CVMSG_SIZE
    u"Обычный",                            // CVMSG_NORMAL
    u"По размеру страницы",                // CVMSG_FITTOPAGE
    u"Растянуть на страницу",              // CVMSG_STRETCHTOPAGE
    u"Заданный размер",                    // CVMSG_SPECIFIEDSIZE
    u"Гамма-коррекция",                    // CVMSG_GAMMACORRECTION
    u"Значение",                           // CVMSG_VALUE2
    u"Настройка печати",                   // CVMSG_PRINTSETUP
    u"Левое поле",                         // CVMSG_LEFTMARGIN
    u"Верхнее поле",                       // CVMSG_TOPMARGIN
    u"Правое поле",                        // CVMSG_RIGHTMARGIN
    u"Нижнее поле",                        // CVMSG_BOTTOMMARGIN
    u"Положение/размер",                   // CVMSG_LOCATIONSIZE
    u"Вверху слева",                       // CVMSG_TOPLEFT
    u"Вверху по центру",                   // CVMSG_TOPCENTER
    u"Вверху справа",                      // CVMSG_TOPRIGHT
    u"По центру слева",                    // CVMSG_CENTERLEFT
    u"По центру",                          // CVMSG_CENTER
    u"По центру справа",                   // CVMSG_CENTERRIGHT
    u"Внизу слева",                        // CVMSG_BOTTOMLEFT
    u"Внизу по центру",                    // CVMSG_BOTTOMCENTER
    u"Внизу справа",                       // CVMSG_BOTTOMRIGHT
    u"Закрыть",                            // CVMSG_CLOSE2
    u"Применить",                          // CVMSG_APPLY
    u"Единицы измерения",                  // CVMSG_MEASUREUNITS
    u"Единицы",                            // CVMSG_UNITS
    u"Коэффициент",                        // CVMSG_RATE
    u"Все графические файлы",              // CVMSG_ALLGRAPHICS
    u"Видео для Windows",                  // CVMSG_VIDEOFORWINDOWS
    u"Файл",                               // CVMSG_FILE
    u"Память",                             // CVMSG_MEM
    u"Блокировать",                        // CVMSG_LOCKPREVIEWHINT
    u"Печатать все",                       // CVMSG_PRINTALL
    u"Печатать выбранные",                 // CVMSG_PRINTSELECTED
    u"Основные графические файлы",         // CVMSG_COMMONGRAPHICFILES
    u"Все файлы",                          // CVMSG_ALLFILES
    u"HSV",                                // CVMSG_HSV
    u"HSL",                                // CVMSG_HSL
    u"RGB",                                // CVMSG_RGB
    u"FFT",                                // CVMSG_FFT
    u"Резкость",                           // CVMSG_SHARPEN
    u"Каналы",                             // CVMSG_CHANNELS
    u"пикс.",                              // CVMSG_PIXEL
    u"кадров",                             // CVMSG_FRAMES
    u"бит",                                // CVMSG_BIT
    u"байт",                               // CVMSG_BYTE
    u"dpi",                                // CVMSG_DPI
    u"KB",                                 // CVMSG_KB
    u"По размеру",                         // CVMSG_FIT
    u"Без сжатия",                         // CVMSG_UNCOMPRESSED

    u"Поля ограничены размером бумаги",   // CVMSG_MARGINSHELD
    u"Поля не оставляют места на бумаге", // CVMSG_NOROOMONPAPER
});

// This is the one table of the six with a null entry, so code that walks the tables must test an
// entry for null before reading it as text. The nullptr at CVMSG_RATE also holds the position:
// deleting that line would move "Wszystkie grafiki" into the CVMSG_RATE place and pull each later
// word one place forward. An empty literal is no substitute, since it is a non-null pointer to a
// real, zero-length string. "Zamknięcie" is the morphological closing and "Zamknij" the command,
// and "klatek" and "bajtów" are the genitive plurals used after numbers such as 5.
constinit const qm::TBuiltinWords qm::kPolishWords = qm::BuiltinWords({
    u"Podgląd",                              // CVMSG_PREVIEW
    u"Źródło",                               // CVMSG_SOURCE
    u"Rezultat",                             // CVMSG_RESULT
    u"OK",                                   // CVMSG_OK
    u"Anuluj",                               // CVMSG_CANCEL
    u"Zablokuj podgląd",                     // CVMSG_LOCKPREVIEW
    u"Kopiuj rezultat do źródła",            // CVMSG_COPYRESULTTOSOURCE
    u"Kontrast",                             // CVMSG_CONTRAST
    u"Jasność",                              // CVMSG_BRIGHTNESS
    u"Barwa",                                // CVMSG_HUE
    u"Nasycenie",                            // CVMSG_SATURATION
    u"Wartość",                              // CVMSG_VALUE
    u"Kolor bazowy",                         // CVMSG_BASECOLOR
    u"Nowy kolor",                           // CVMSG_NEWCOLOR
    u"Luminancja",                           // CVMSG_LUMINOSITY
    u"Czerwony",                             // CVMSG_RED
    u"Zielony",                              // CVMSG_GREEN
    u"Niebieski",                            // CVMSG_BLUE
    u"Wartości filtru",                      // CVMSG_FILTERVALUES
    u"Predefiniowane",                       // CVMSG_PRESETS
    u"Dzielnik",                             // CVMSG_DIVISOR
    u"Wczytaj",                              // CVMSG_LOAD
    u"Zapisz",                               // CVMSG_SAVE
    u"Wyrównanie",                           // CVMSG_EQUALIZATION
    u"Próg",                                 // CVMSG_THRESHOLD
    u"Wyrównaj",                             // CVMSG_EQUALIZE
    u"Histogram",                            // CVMSG_HISTOGRAM
    u"Szary",                                // CVMSG_GRAY
    u"Światło",                              // CVMSG_LIGHT
    u"Lewo",                                 // CVMSG_LEFT
    u"Góra",                                 // CVMSG_TOP
    u"Szerokość",                            // CVMSG_WIDTH
    u"Wysokość",                             // CVMSG_HEIGHT
    u"Kolor",                                // CVMSG_COLOR
    u"Udział obrazu źródłowego",             // CVMSG_SOURCEIMAGEQUANTITY
    u"Soczewka",                             // CVMSG_LENS
    u"Załamanie",                            // CVMSG_REFRACTION
    u"Podgląd parametrów",                   // CVMSG_PARAMETERSPREVIEW
    u"Jakość",                               // CVMSG_QUALITY
    u"Metoda DCT",                           // CVMSG_DCTMETHOD
    u"Współczynnik wygładzania",             // CVMSG_SMOOTHINGFACTOR
    u"Skala szarości",                       // CVMSG_GRAYSCALE
    u"Optymalny Huffman",                    // CVMSG_OPTIMALHUFFMAN
    u"Rozmiar oryginalny",                   // CVMSG_ORIGINALSIZE
    u"Rozmiar po kompresji",                 // CVMSG_COMPRESSEDSIZE
    u"Zaawansowane",                         // CVMSG_ADVANCED
    u"Progresywny",                          // CVMSG_PROGRESSIVE
    u"Kompresja",                            // CVMSG_COMPRESSION
    u"Indeks obrazu",                        // CVMSG_IMAGEINDEX
    u"Fotometria",                           // CVMSG_PHOTOMETRIC
    u"Informacje o zeskanowanym dokumencie", // CVMSG_SCANNDEDDOCUMENTINFO
    u"Nazwa",                                // CVMSG_NAME
    u"Opis",                                 // CVMSG_DESCRIPTION
    u"Nazwa strony",                         // CVMSG_PAGENAME
    u"Numer strony",                         // CVMSG_PAGENUMBER
    u"z",                                    // CVMSG_OF
    u"Poz. pozioma (cale)",                  // CVMSG_HORIZPOSITIONINCH
    u"Poz. pionowa (cale)",                  // CVMSG_VERTPOSITIONINCH
    u"Kolory",                               // CVMSG_COLORS
    u"Przezroczysty",                        // CVMSG_TRANSPARENT
    u"Kolor przezroczysty",                  // CVMSG_TRANSPARENTCOLOR
    u"Z przeplotem",                         // CVMSG_INTERLACED
    u"Tło",                                  // CVMSG_BACKGROUND
    u"Poz. pozioma",                         // CVMSG_HORIZPOSITION
    u"Poz. pionowa",                         // CVMSG_VERTPOSITION
    u"Opóźnienie",                           // CVMSG_DELAYTIME
    u"Filtr",                                // CVMSG_FILTER
    u"Fala",                                 // CVMSG_WAVE
    u"Amplituda",                            // CVMSG_AMPLITUDE
    u"Długość fali",                         // CVMSG_WAVELENGTH
    u"Faza",                                 // CVMSG_PHASE
    u"Z odbiciem",                           // CVMSG_REFLECTIVE
    u"Filtr użytkownika",                    // CVMSG_USERFILTER
    u"Filtry morfologiczne",                 // CVMSG_MORPHFILTER
    u"Rozmiar okna",                         // CVMSG_WINDOWSIZE
    u"Maksimum",                             // CVMSG_MAXIMUM
    u"Minimum",                              // CVMSG_MINIMUM
    u"Otwarcie",                             // CVMSG_OPEN
    u"Zamknięcie",                           // CVMSG_CLOSE
    u"Obróć",                                // CVMSG_ROTATE
    u"Odbij",                                // CVMSG_FLIP
    u"W poziomie",                           // CVMSG_FLIPHOR
    u"W pionie",                             // CVMSG_FLIPVER
    u"Obraz w dziedzinie częstotliwości",    // CVMSG_FREQUENCYDOMAINIMAGE
    u"Zaznacz obszar do oczyszczenia",       // CVMSG_SELECTTHEREGIONTOCLEAR
    u"Wyczyść",                              // CVMSG_CLEAR
    u"Przywróć",                             // CVMSG_RESET
    u"Animuj",                               // CVMSG_ANIMATE
    u"Wczytaj filtr",                        // CVMSG_LOADFILTER
    u"Zapisz filtr",                         // CVMSG_SAVEFILTER
    u"Mapa wypukłości",                      // CVMSG_BUMPMAP
    u"Drukuj",                               // CVMSG_PRINT
    u"Marginesy",                            // CVMSG_MARGINS
    u"cale",                                 // CVMSG_INCHES
    u"Prawo",                                // CVMSG_RIGHT
    u"Dół",                                  // CVMSG_BOTTOM
    u"Pozycja",                              // CVMSG_POSITION
    u"Rozmiar",                              // CVMSG_SIZE
    u"Normalny",                             // CVMSG_NORMAL
    u"Dopasuj do strony",                    // CVMSG_FITTOPAGE
    u"Rozciągnij na stronę",                 // CVMSG_STRETCHTOPAGE
    u"Określony rozmiar",                    // CVMSG_SPECIFIEDSIZE
    u"Korekcja gamma",                       // CVMSG_GAMMACORRECTION
    u"Wartość",                              // CVMSG_VALUE2
    u"Ustawienia wydruku",                   // CVMSG_PRINTSETUP
    u"Lewy margines",                        // CVMSG_LEFTMARGIN
    u"Górny margines",                       // CVMSG_TOPMARGIN
    u"Prawy margines",                       // CVMSG_RIGHTMARGIN
    u"Dolny margines",                       // CVMSG_BOTTOMMARGIN
    u"Położenie/rozmiar",                    // CVMSG_LOCATIONSIZE
    u"Lewy górny",                           // CVMSG_TOPLEFT
    u"Środkowy górny",                       // CVMSG_TOPCENTER
    u"Prawy górny",                          // CVMSG_TOPRIGHT
    u"Lewy środkowy",                        // CVMSG_CENTERLEFT
    u"Środek",                               // CVMSG_CENTER
    u"Prawy środkowy",                       // CVMSG_CENTERRIGHT
    u"Lewy dolny",                           // CVMSG_BOTTOMLEFT
    u"Środkowy dolny",                       // CVMSG_BOTTOMCENTER
    u"Prawy dolny",                          // CVMSG_BOTTOMRIGHT
    u"Zamknij",                              // CVMSG_CLOSE2
    u"Zastosuj",                             // CVMSG_APPLY
    u"Jednostki miary",                      // CVMSG_MEASUREUNITS
    u"Jednostki",                            // CVMSG_UNITS
    nullptr,                                 // CVMSG_RATE: no built-in Polish word: the cell keeps what it holds
    u"Wszystkie grafiki",                    // CVMSG_ALLGRAPHICS
    u"Video for Windows",                    // CVMSG_VIDEOFORWINDOWS
    u"Plik",                                 // CVMSG_FILE
    u"Pamięć",                               // CVMSG_MEM
    u"Zablokuj podgląd",                     // CVMSG_LOCKPREVIEWHINT
    u"Drukuj wszystko",                      // CVMSG_PRINTALL
    u"Drukuj zaznaczone",                    // CVMSG_PRINTSELECTED
    u"Popularne pliki graficzne",            // CVMSG_COMMONGRAPHICFILES
    u"Wszystkie pliki",                      // CVMSG_ALLFILES
    u"HSV",                                  // CVMSG_HSV
    u"HSL",                                  // CVMSG_HSL
    u"RGB",                                  // CVMSG_RGB
    u"FFT",                                  // CVMSG_FFT
    u"Wyostrzanie",                          // CVMSG_SHARPEN
    u"Kanały",                               // CVMSG_CHANNELS
    u"pikseli",                              // CVMSG_PIXEL
    u"klatek",                               // CVMSG_FRAMES
    u"bit",                                  // CVMSG_BIT
    u"bajtów",                               // CVMSG_BYTE
    u"dpi",                                  // CVMSG_DPI
    u"KB",                                   // CVMSG_KB
    u"Dopasuj",                              // CVMSG_FIT
    u"Bez kompresji",                        // CVMSG_UNCOMPRESSED

    u"Marginesy są ograniczone do tego, co mieści się na papierze", // CVMSG_MARGINSHELD
    u"Marginesy nie zostawiają miejsca na papierze",                // CVMSG_NOROOMONPAPER
});

// Three entries keep English text, "Optimal Huffman", "Frequency domain image" and "Reset"; they
// are ordinary non-null words, unlike a nullptr entry, so a reader of the table gets them as they
// stand. CVMSG_LOCKPREVIEWHINT has a sentence of its own here, saying that the preview updates
// automatically, and does not repeat the CVMSG_LOCKPREVIEW label as the Greek, Russian and Polish
// tables do; the two positions must therefore be edited separately. "Uzavření" is the
// morphological closing and "Zavřít" the command, and "pixelů", "snímků" and "bajtů" are genitive
// plurals that suit numbers from 5 up.
constinit const qm::TBuiltinWords qm::kCzechWords = qm::BuiltinWords({
    u"Náhled",                             // CVMSG_PREVIEW
    u"Originál",                           // CVMSG_SOURCE
    u"Výsledek",                           // CVMSG_RESULT
    u"OK",                                 // CVMSG_OK
    u"Storno",                             // CVMSG_CANCEL
    u"Zamknout náhled",                    // CVMSG_LOCKPREVIEW
    u"Kopírovat výsledek do originálu",    // CVMSG_COPYRESULTTOSOURCE
    u"Kontrast",                           // CVMSG_CONTRAST
    u"Jas",                                // CVMSG_BRIGHTNESS
    u"Odstín",                             // CVMSG_HUE
    u"Sytost",                             // CVMSG_SATURATION
    u"Hodnota",                            // CVMSG_VALUE
    u"Základní barva",                     // CVMSG_BASECOLOR
    u"Nová barva",                         // CVMSG_NEWCOLOR
    u"Světlost",                           // CVMSG_LUMINOSITY
    u"Červená",                            // CVMSG_RED
    u"Zelená",                             // CVMSG_GREEN
    u"Modrá",                              // CVMSG_BLUE
    u"Hodnoty filtru",                     // CVMSG_FILTERVALUES
    u"Předvolby",                          // CVMSG_PRESETS
    u"Dělitel",                            // CVMSG_DIVISOR
    u"Načíst",                             // CVMSG_LOAD
    u"Uložit",                             // CVMSG_SAVE
    u"Vyrovnání",                          // CVMSG_EQUALIZATION
    u"Práh",                               // CVMSG_THRESHOLD
    u"Vyrovnat",                           // CVMSG_EQUALIZE
    u"Histogram",                          // CVMSG_HISTOGRAM
    u"Šedá",                               // CVMSG_GRAY
    u"Světlo",                             // CVMSG_LIGHT
    u"Vlevo",                              // CVMSG_LEFT
    u"Nahoře",                             // CVMSG_TOP
    u"Šířka",                              // CVMSG_WIDTH
    u"Výška",                              // CVMSG_HEIGHT
    u"Barva",                              // CVMSG_COLOR
    u"Podíl originálního obrázku",         // CVMSG_SOURCEIMAGEQUANTITY
    u"Čočka",                              // CVMSG_LENS
    u"Lom",                                // CVMSG_REFRACTION
    u"Náhled parametrů",                   // CVMSG_PARAMETERSPREVIEW
    u"Kvalita",                            // CVMSG_QUALITY
    u"Metoda DCT",                         // CVMSG_DCTMETHOD
    u"Faktor vyhlazení",                   // CVMSG_SMOOTHINGFACTOR
    u"Stupně šedi",                        // CVMSG_GRAYSCALE
    u"Optimal Huffman",                    // CVMSG_OPTIMALHUFFMAN
    u"Původní velikost",                   // CVMSG_ORIGINALSIZE
    u"Komprimovaná velikost",              // CVMSG_COMPRESSEDSIZE
    u"Upřesnit",                           // CVMSG_ADVANCED
    u"Progresivní",                        // CVMSG_PROGRESSIVE
    u"Komprese",                           // CVMSG_COMPRESSION
    u"Index obrázku",                      // CVMSG_IMAGEINDEX
    u"Fotometrie",                         // CVMSG_PHOTOMETRIC
    u"Informace o naskenovaném dokumentu", // CVMSG_SCANNDEDDOCUMENTINFO
    u"Název",                              // CVMSG_NAME
    u"Popis",                              // CVMSG_DESCRIPTION
    u"Název stránky",                      // CVMSG_PAGENAME
    u"Číslo stránky",                      // CVMSG_PAGENUMBER
    u"z",                                  // CVMSG_OF
    u"Vodor. pozice (palce)",              // CVMSG_HORIZPOSITIONINCH
    u"Svis. pozice (palce)",               // CVMSG_VERTPOSITIONINCH
    u"Barvy",                              // CVMSG_COLORS
    u"Průhledný",                          // CVMSG_TRANSPARENT
    u"Průhledná barva",                    // CVMSG_TRANSPARENTCOLOR
    u"Prokládaný",                         // CVMSG_INTERLACED
    u"Pozadí",                             // CVMSG_BACKGROUND
    u"Vodor. pozice",                      // CVMSG_HORIZPOSITION
    u"Svis. pozice",                       // CVMSG_VERTPOSITION
    u"Prodleva",                           // CVMSG_DELAYTIME
    u"Filtr",                              // CVMSG_FILTER
    u"Vlna",                               // CVMSG_WAVE
    u"Amplituda",                          // CVMSG_AMPLITUDE
    u"Vlnová délka",                       // CVMSG_WAVELENGTH
    u"Fáze",                               // CVMSG_PHASE
    u"Odrazivý",                           // CVMSG_REFLECTIVE
    u"Uživatelský filtr",                  // CVMSG_USERFILTER
    u"Morfologické filtry",                // CVMSG_MORPHFILTER
    u"Velikost okna",                      // CVMSG_WINDOWSIZE
    u"Maximum",                            // CVMSG_MAXIMUM
    u"Minimum",                            // CVMSG_MINIMUM
    u"Otevření",                           // CVMSG_OPEN
    u"Uzavření",                           // CVMSG_CLOSE
    u"Otočit",                             // CVMSG_ROTATE
    u"Převrátit",                          // CVMSG_FLIP
    u"Vodorovně",                          // CVMSG_FLIPHOR
    u"Svisle",                             // CVMSG_FLIPVER
    u"Frequency domain image",             // CVMSG_FREQUENCYDOMAINIMAGE
    u"Vyberte oblast k vyčištění",         // CVMSG_SELECTTHEREGIONTOCLEAR
    u"Vymazat",                            // CVMSG_CLEAR
    u"Reset",                              // CVMSG_RESET
    u"Animovat",                           // CVMSG_ANIMATE
    u"Načíst filtr",                       // CVMSG_LOADFILTER
    u"Uložit filtr",                       // CVMSG_SAVEFILTER
    u"Reliéfní mapa",                      // CVMSG_BUMPMAP
    u"Tisk",                               // CVMSG_PRINT
    u"Okraje",                             // CVMSG_MARGINS
    u"palce",                              // CVMSG_INCHES
    u"Vpravo",                             // CVMSG_RIGHT
    u"Dole",                               // CVMSG_BOTTOM
    u"Pozice",                             // CVMSG_POSITION
    u"Velikost",                           // CVMSG_SIZE
    u"Normální",                           // CVMSG_NORMAL
    u"Přizpůsobit stránce",                // CVMSG_FITTOPAGE
    u"Roztáhnout na stránku",              // CVMSG_STRETCHTOPAGE
    u"Zadaná velikost",                    // CVMSG_SPECIFIEDSIZE
    u"Korekce gama",                       // CVMSG_GAMMACORRECTION
    u"Hodnota",                            // CVMSG_VALUE2
    u"Nastavení tisku",                    // CVMSG_PRINTSETUP
    u"Levý okraj",                         // CVMSG_LEFTMARGIN
    u"Horní okraj",                        // CVMSG_TOPMARGIN
    u"Pravý okraj",                        // CVMSG_RIGHTMARGIN
    u"Dolní okraj",                        // CVMSG_BOTTOMMARGIN
    u"Umístění/velikost",                  // CVMSG_LOCATIONSIZE
    u"Vlevo nahoře",                       // CVMSG_TOPLEFT
    u"Nahoře uprostřed",                   // CVMSG_TOPCENTER
    u"Vpravo nahoře",                      // CVMSG_TOPRIGHT
    u"Vlevo uprostřed",                    // CVMSG_CENTERLEFT
    u"Uprostřed",                          // CVMSG_CENTER
    u"Vpravo uprostřed",                   // CVMSG_CENTERRIGHT
    u"Vlevo dole",                         // CVMSG_BOTTOMLEFT
    u"Dole uprostřed",                     // CVMSG_BOTTOMCENTER
    u"Vpravo dole",                        // CVMSG_BOTTOMRIGHT
    u"Zavřít",                             // CVMSG_CLOSE2
    u"Použít",                             // CVMSG_APPLY
    u"Měrné jednotky",                     // CVMSG_MEASUREUNITS
    u"Jednotky",                           // CVMSG_UNITS
    u"Poměr",                              // CVMSG_RATE
    u"Všechny obrázky",                    // CVMSG_ALLGRAPHICS
    u"Video pro Windows",                  // CVMSG_VIDEOFORWINDOWS
    u"Soubor",                             // CVMSG_FILE
    u"Paměť",                              // CVMSG_MEM
    u"Automaticky aktualizuje náhled",     // CVMSG_LOCKPREVIEWHINT
    u"Tisknout vše",                       // CVMSG_PRINTALL
    u"Tisknout vybrané",                   // CVMSG_PRINTSELECTED
    u"Běžné grafické soubory",             // CVMSG_COMMONGRAPHICFILES
    u"Všechny soubory",                    // CVMSG_ALLFILES
    u"HSV",                                // CVMSG_HSV
    u"HSL",                                // CVMSG_HSL
    u"RGB",                                // CVMSG_RGB
    u"FFT",                                // CVMSG_FFT
    u"Zostřit",                            // CVMSG_SHARPEN
    u"Kanály",                             // CVMSG_CHANNELS
    u"pixelů",                             // CVMSG_PIXEL
    u"snímků",                             // CVMSG_FRAMES
    u"bit",                                // CVMSG_BIT
    u"bajtů",                              // CVMSG_BYTE
    u"dpi",                                // CVMSG_DPI
    u"KB",                                 // CVMSG_KB
    u"Přizpůsobit",                        // CVMSG_FIT
    u"Bez komprese",                       // CVMSG_UNCOMPRESSED

    u"Okraje jsou omezeny na to, co se vejde na papír", // CVMSG_MARGINSHELD
    u"Okraje nenechávají na papíře žádné místo",        // CVMSG_NOROOMONPAPER
});

// The unit words "pikseliä", "ruutua", "bittiä" and "tavua" are in the partitive, which Finnish
// needs after a number other than one, as in "24 bittiä"; the dictionary forms would read wrongly
// there. CVMSG_OF is a slash where the first four tables have a word, so a page count reads like
// "2 / 5". CVMSG_KB is the Finnish abbreviation "kt", so nothing should look for the literal "KB"
// in these words. The long CVMSG_LOCKPREVIEWHINT sentence differs from its short label, and
// "Sulkeminen" is the morphological closing while "Sulje" is the command.
constinit const qm::TBuiltinWords qm::kFinnishWords = qm::BuiltinWords({
    u"Esikatselu",                                                    // CVMSG_PREVIEW
    u"Alkuperäinen",                                                  // CVMSG_SOURCE
    u"Kohde",                                                         // CVMSG_RESULT
    u"OK",                                                            // CVMSG_OK
    u"Peruuta",                                                       // CVMSG_CANCEL
    u"Lukitse esikatselu",                                            // CVMSG_LOCKPREVIEW
    u"Kopioi kohde alkuperäiseen",                                    // CVMSG_COPYRESULTTOSOURCE
    u"Kontrasti",                                                     // CVMSG_CONTRAST
    u"Kirkkaus",                                                      // CVMSG_BRIGHTNESS
    u"Sävy",                                                          // CVMSG_HUE
    u"Kylläisyys",                                                    // CVMSG_SATURATION
    u"Arvo",                                                          // CVMSG_VALUE
    u"Perusväri",                                                     // CVMSG_BASECOLOR
    u"Uusi väri",                                                     // CVMSG_NEWCOLOR
    u"Valoisuus",                                                     // CVMSG_LUMINOSITY
    u"Punainen",                                                      // CVMSG_RED
    u"Vihreä",                                                        // CVMSG_GREEN
    u"Sininen",                                                       // CVMSG_BLUE
    u"Suodattimen arvot",                                             // CVMSG_FILTERVALUES
    u"Esiasetukset",                                                  // CVMSG_PRESETS
    u"Jakaja",                                                        // CVMSG_DIVISOR
    u"Lataa",                                                         // CVMSG_LOAD
    u"Tallenna",                                                      // CVMSG_SAVE
    u"Tasoitus",                                                      // CVMSG_EQUALIZATION
    u"Kynnys",                                                        // CVMSG_THRESHOLD
    u"Tasoita",                                                       // CVMSG_EQUALIZE
    u"Histogrammi",                                                   // CVMSG_HISTOGRAM
    u"Harmaa",                                                        // CVMSG_GRAY
    u"Valo",                                                          // CVMSG_LIGHT
    u"Vasen",                                                         // CVMSG_LEFT
    u"Yläreuna",                                                      // CVMSG_TOP
    u"Leveys",                                                        // CVMSG_WIDTH
    u"Korkeus",                                                       // CVMSG_HEIGHT
    u"Väri",                                                          // CVMSG_COLOR
    u"Alkuperäisen kuvan määrä",                                      // CVMSG_SOURCEIMAGEQUANTITY
    u"Linssi",                                                        // CVMSG_LENS
    u"Taittuminen",                                                   // CVMSG_REFRACTION
    u"Parametrien esikatselu",                                        // CVMSG_PARAMETERSPREVIEW
    u"Laatu",                                                         // CVMSG_QUALITY
    u"DCT-menetelmä",                                                 // CVMSG_DCTMETHOD
    u"Pehmennyskerroin",                                              // CVMSG_SMOOTHINGFACTOR
    u"Harmaasävy",                                                    // CVMSG_GRAYSCALE
    u"Optimaalinen Huffman",                                          // CVMSG_OPTIMALHUFFMAN
    u"Alkuperäinen koko",                                             // CVMSG_ORIGINALSIZE
    u"Pakattu koko",                                                  // CVMSG_COMPRESSEDSIZE
    u"Lisäasetukset",                                                 // CVMSG_ADVANCED
    u"Progressiivinen",                                               // CVMSG_PROGRESSIVE
    u"Pakkaus",                                                       // CVMSG_COMPRESSION
    u"Kuvan indeksi",                                                 // CVMSG_IMAGEINDEX
    u"Fotometrinen",                                                  // CVMSG_PHOTOMETRIC
    u"Skannatun asiakirjan tiedot",                                   // CVMSG_SCANNDEDDOCUMENTINFO
    u"Nimi",                                                          // CVMSG_NAME
    u"Kuvaus",                                                        // CVMSG_DESCRIPTION
    u"Sivun nimi",                                                    // CVMSG_PAGENAME
    u"Sivunumero",                                                    // CVMSG_PAGENUMBER
    u"/",                                                             // CVMSG_OF
    u"Vaakasijainti (tuumaa)",                                        // CVMSG_HORIZPOSITIONINCH
    u"Pystysijainti (tuumaa)",                                        // CVMSG_VERTPOSITIONINCH
    u"Värit",                                                         // CVMSG_COLORS
    u"Läpinäkyvä",                                                    // CVMSG_TRANSPARENT
    u"Läpinäkyvä väri",                                               // CVMSG_TRANSPARENTCOLOR
    u"Lomitettu",                                                     // CVMSG_INTERLACED
    u"Tausta",                                                        // CVMSG_BACKGROUND
    u"Vaakasijainti",                                                 // CVMSG_HORIZPOSITION
    u"Pystysijainti",                                                 // CVMSG_VERTPOSITION
    u"Viive",                                                         // CVMSG_DELAYTIME
    u"Suodatin",                                                      // CVMSG_FILTER
    u"Aalto",                                                         // CVMSG_WAVE
    u"Amplitudi",                                                     // CVMSG_AMPLITUDE
    u"Aallonpituus",                                                  // CVMSG_WAVELENGTH
    u"Vaihe",                                                         // CVMSG_PHASE
    u"Heijastava",                                                    // CVMSG_REFLECTIVE
    u"Käyttäjän suodatin",                                            // CVMSG_USERFILTER
    u"Morfologiset suodattimet",                                      // CVMSG_MORPHFILTER
    u"Ikkunan koko",                                                  // CVMSG_WINDOWSIZE
    u"Maksimi",                                                       // CVMSG_MAXIMUM
    u"Minimi",                                                        // CVMSG_MINIMUM
    u"Avaus",                                                         // CVMSG_OPEN
    u"Sulkeminen",                                                    // CVMSG_CLOSE
    u"Kierrä",                                                        // CVMSG_ROTATE
    u"Käännä",                                                        // CVMSG_FLIP
    u"Vaakasuunta",                                                   // CVMSG_FLIPHOR
    u"Pystysuunta",                                                   // CVMSG_FLIPVER
    u"Taajuustason kuva",                                             // CVMSG_FREQUENCYDOMAINIMAGE
    u"Valitse puhdistettava alue",                                    // CVMSG_SELECTTHEREGIONTOCLEAR
    u"Tyhjennä",                                                      // CVMSG_CLEAR
    u"Palauta",                                                       // CVMSG_RESET
    u"Animoi",                                                        // CVMSG_ANIMATE
    u"Lataa suodatin",                                                // CVMSG_LOADFILTER
    u"Tallenna suodatin",                                             // CVMSG_SAVEFILTER
    u"Kohokartta",                                                    // CVMSG_BUMPMAP
    u"Tulosta",                                                       // CVMSG_PRINT
    u"Reunukset",                                                     // CVMSG_MARGINS
    u"tuumaa",                                                        // CVMSG_INCHES
    u"Oikea",                                                         // CVMSG_RIGHT
    u"Alareuna",                                                      // CVMSG_BOTTOM
    u"Sijainti",                                                      // CVMSG_POSITION
    u"Koko",                                                          // CVMSG_SIZE
    u"Normaali",                                                      // CVMSG_NORMAL
    u"Sovita sivulle",                                                // CVMSG_FITTOPAGE
    u"Venytä sivulle",                                                // CVMSG_STRETCHTOPAGE
    u"Määritetty koko",                                               // CVMSG_SPECIFIEDSIZE
    u"Gammakorjaus",                                                  // CVMSG_GAMMACORRECTION
    u"Arvo",                                                          // CVMSG_VALUE2
    u"Tulostusasetukset",                                             // CVMSG_PRINTSETUP
    u"Vasen reunus",                                                  // CVMSG_LEFTMARGIN
    u"Yläreunus",                                                     // CVMSG_TOPMARGIN
    u"Oikea reunus",                                                  // CVMSG_RIGHTMARGIN
    u"Alareunus",                                                     // CVMSG_BOTTOMMARGIN
    u"Sijainti/koko",                                                 // CVMSG_LOCATIONSIZE
    u"Ylhäällä vasemmalla",                                           // CVMSG_TOPLEFT
    u"Ylhäällä keskellä",                                             // CVMSG_TOPCENTER
    u"Ylhäällä oikealla",                                             // CVMSG_TOPRIGHT
    u"Keskellä vasemmalla",                                           // CVMSG_CENTERLEFT
    u"Keskellä",                                                      // CVMSG_CENTER
    u"Keskellä oikealla",                                             // CVMSG_CENTERRIGHT
    u"Alhaalla vasemmalla",                                           // CVMSG_BOTTOMLEFT
    u"Alhaalla keskellä",                                             // CVMSG_BOTTOMCENTER
    u"Alhaalla oikealla",                                             // CVMSG_BOTTOMRIGHT
    u"Sulje",                                                         // CVMSG_CLOSE2
    u"Käytä",                                                         // CVMSG_APPLY
    u"Mittayksiköt",                                                  // CVMSG_MEASUREUNITS
    u"Yksiköt",                                                       // CVMSG_UNITS
    u"Suhde",                                                         // CVMSG_RATE
    u"Kaikki kuvat",                                                  // CVMSG_ALLGRAPHICS
    u"Video for Windows",                                             // CVMSG_VIDEOFORWINDOWS
    u"Tiedosto",                                                      // CVMSG_FILE
    u"Muisti",                                                        // CVMSG_MEM
    u"Päivitä automaattisesti esikatselu valitsemillasi muutoksilla", // CVMSG_LOCKPREVIEWHINT
    u"Tulosta kaikki",                                                // CVMSG_PRINTALL
    u"Tulosta valitut",                                               // CVMSG_PRINTSELECTED
    u"Yleiset kuvatiedostot",                                         // CVMSG_COMMONGRAPHICFILES
    u"Kaikki tiedostot",                                              // CVMSG_ALLFILES
    u"HSV",                                                           // CVMSG_HSV
    u"HSL",                                                           // CVMSG_HSL
    u"RGB",                                                           // CVMSG_RGB
    u"FFT",                                                           // CVMSG_FFT
    u"Terävöitä",                                                     // CVMSG_SHARPEN
    u"Kanavat",                                                       // CVMSG_CHANNELS
    u"pikseliä",                                                      // CVMSG_PIXEL
    u"ruutua",                                                        // CVMSG_FRAMES
    u"bittiä",                                                        // CVMSG_BIT
    u"tavua",                                                         // CVMSG_BYTE
    u"dpi",                                                           // CVMSG_DPI
    u"kt",                                                            // CVMSG_KB
    u"Sovita",                                                        // CVMSG_FIT
    u"Pakkaamaton",                                                   // CVMSG_UNCOMPRESSED

    u"Reunukset rajoitetaan siihen, mikä mahtuu paperille", // CVMSG_MARGINSHELD
    u"Reunukset eivät jätä paperille tilaa",                // CVMSG_NOROOMONPAPER
});

// This table spells out terms that the other five leave as abbreviations: CVMSG_HSV, CVMSG_HSL,
// CVMSG_RGB, CVMSG_FFT and CVMSG_DPI. The text for RGB, for example, grows from 3 characters to
// the 18 of "Kırmızı/Yeşil/Mavi", so a layout sized for the short form may not hold it. Turkish
// keeps nouns singular after a number, hence "piksel" and "kare" with no plural ending, and
// "bitlik" is an adjective form, as in "24 bitlik". Dotted and dotless i are different letters, as
// in "İptal" and "Işık", so changing case by English rules would alter the words. "Kapama" is the
// morphological closing and "Kapat" the command.
constinit const qm::TBuiltinWords qm::kTurkishWords = qm::BuiltinWords({
    u"Önizleme",                                                        // CVMSG_PREVIEW
    u"Orjinal",                                                         // CVMSG_SOURCE
    u"Sonuç",                                                           // CVMSG_RESULT
    u"Tamam",                                                           // CVMSG_OK
    u"İptal",                                                           // CVMSG_CANCEL
    u"Önizlemeyi kilitle",                                              // CVMSG_LOCKPREVIEW
    u"Sonucu orjinale kopyala",                                         // CVMSG_COPYRESULTTOSOURCE
    u"Kontrast",                                                        // CVMSG_CONTRAST
    u"Parlaklık",                                                       // CVMSG_BRIGHTNESS
    u"Ton",                                                             // CVMSG_HUE
    u"Doygunluk",                                                       // CVMSG_SATURATION
    u"Değer",                                                           // CVMSG_VALUE
    u"Temel renk",                                                      // CVMSG_BASECOLOR
    u"Yeni renk",                                                       // CVMSG_NEWCOLOR
    u"Işıklılık",                                                       // CVMSG_LUMINOSITY
    u"Kırmızı",                                                         // CVMSG_RED
    u"Yeşil",                                                           // CVMSG_GREEN
    u"Mavi",                                                            // CVMSG_BLUE
    u"Filtre değerleri",                                                // CVMSG_FILTERVALUES
    u"Hazır ayarlar",                                                   // CVMSG_PRESETS
    u"Bölen",                                                           // CVMSG_DIVISOR
    u"Yükle",                                                           // CVMSG_LOAD
    u"Kaydet",                                                          // CVMSG_SAVE
    u"Eşitleme",                                                        // CVMSG_EQUALIZATION
    u"Eşik",                                                            // CVMSG_THRESHOLD
    u"Eşitle",                                                          // CVMSG_EQUALIZE
    u"Histogram",                                                       // CVMSG_HISTOGRAM
    u"Gri",                                                             // CVMSG_GRAY
    u"Işık",                                                            // CVMSG_LIGHT
    u"Sol",                                                             // CVMSG_LEFT
    u"Üst",                                                             // CVMSG_TOP
    u"Genişlik",                                                        // CVMSG_WIDTH
    u"Yükseklik",                                                       // CVMSG_HEIGHT
    u"Renk",                                                            // CVMSG_COLOR
    u"Orjinal görüntü miktarı",                                         // CVMSG_SOURCEIMAGEQUANTITY
    u"Mercek",                                                          // CVMSG_LENS
    u"Kırılma",                                                         // CVMSG_REFRACTION
    u"Parametre önizleme",                                              // CVMSG_PARAMETERSPREVIEW
    u"Kalite",                                                          // CVMSG_QUALITY
    u"DCT yöntemi",                                                     // CVMSG_DCTMETHOD
    u"Yumuşatma katsayısı",                                             // CVMSG_SMOOTHINGFACTOR
    u"Gri tonlama",                                                     // CVMSG_GRAYSCALE
    u"Optimal Huffman",                                                 // CVMSG_OPTIMALHUFFMAN
    u"Orjinal boyut",                                                   // CVMSG_ORIGINALSIZE
    u"Sıkıştırılmış boyut",                                             // CVMSG_COMPRESSEDSIZE
    u"Gelişmiş",                                                        // CVMSG_ADVANCED
    u"Aşamalı",                                                         // CVMSG_PROGRESSIVE
    u"Sıkıştırma",                                                      // CVMSG_COMPRESSION
    u"Görüntü dizini",                                                  // CVMSG_IMAGEINDEX
    u"Fotometrik",                                                      // CVMSG_PHOTOMETRIC
    u"Taranmış belge bilgisi",                                          // CVMSG_SCANNDEDDOCUMENTINFO
    u"Ad",                                                              // CVMSG_NAME
    u"Açıklama",                                                        // CVMSG_DESCRIPTION
    u"Sayfa adı",                                                       // CVMSG_PAGENAME
    u"Sayfa numarası",                                                  // CVMSG_PAGENUMBER
    u"/",                                                               // CVMSG_OF
    u"Yatay konum (inç)",                                               // CVMSG_HORIZPOSITIONINCH
    u"Dikey konum (inç)",                                               // CVMSG_VERTPOSITIONINCH
    u"Renkler",                                                         // CVMSG_COLORS
    u"Saydam",                                                          // CVMSG_TRANSPARENT
    u"Saydam renk",                                                     // CVMSG_TRANSPARENTCOLOR
    u"Geçmeli",                                                         // CVMSG_INTERLACED
    u"Arka plan",                                                       // CVMSG_BACKGROUND
    u"Yatay konum",                                                     // CVMSG_HORIZPOSITION
    u"Dikey konum",                                                     // CVMSG_VERTPOSITION
    u"Gecikme süresi",                                                  // CVMSG_DELAYTIME
    u"Filtre",                                                          // CVMSG_FILTER
    u"Dalga",                                                           // CVMSG_WAVE
    u"Genlik",                                                          // CVMSG_AMPLITUDE
    u"Dalga boyu",                                                      // CVMSG_WAVELENGTH
    u"Faz",                                                             // CVMSG_PHASE
    u"Yansıtmalı",                                                      // CVMSG_REFLECTIVE
    u"Kullanıcı filtresi",                                              // CVMSG_USERFILTER
    u"Morfolojik filtreler",                                            // CVMSG_MORPHFILTER
    u"Pencere boyutu",                                                  // CVMSG_WINDOWSIZE
    u"Maksimum",                                                        // CVMSG_MAXIMUM
    u"Minimum",                                                         // CVMSG_MINIMUM
    u"Açma",                                                            // CVMSG_OPEN
    u"Kapama",                                                          // CVMSG_CLOSE
    u"Döndür",                                                          // CVMSG_ROTATE
    u"Çevir",                                                           // CVMSG_FLIP
    u"Yatay",                                                           // CVMSG_FLIPHOR
    u"Dikey",                                                           // CVMSG_FLIPVER
    u"Frekans alanı görüntüsü",                                         // CVMSG_FREQUENCYDOMAINIMAGE
    u"Temizlenecek bölgeyi seçin",                                      // CVMSG_SELECTTHEREGIONTOCLEAR
    u"Temizle",                                                         // CVMSG_CLEAR
    u"Sıfırla",                                                         // CVMSG_RESET
    u"Canlandır",                                                       // CVMSG_ANIMATE
    u"Filtre yükle",                                                    // CVMSG_LOADFILTER
    u"Filtre kaydet",                                                   // CVMSG_SAVEFILTER
    u"Kabartma haritası",                                               // CVMSG_BUMPMAP
    u"Yazdır",                                                          // CVMSG_PRINT
    u"Kenar boşlukları",                                                // CVMSG_MARGINS
    u"inç",                                                             // CVMSG_INCHES
    u"Sağ",                                                             // CVMSG_RIGHT
    u"Alt",                                                             // CVMSG_BOTTOM
    u"Konum",                                                           // CVMSG_POSITION
    u"Boyut",                                                           // CVMSG_SIZE
    u"Normal",                                                          // CVMSG_NORMAL
    u"Sayfaya sığdır",                                                  // CVMSG_FITTOPAGE
    u"Sayfaya uzat",                                                    // CVMSG_STRETCHTOPAGE
    u"Belirtilen boyut",                                                // CVMSG_SPECIFIEDSIZE
    u"Gama düzeltme",                                                   // CVMSG_GAMMACORRECTION
    u"Değer",                                                           // CVMSG_VALUE2
    u"Yazdırma ayarları",                                               // CVMSG_PRINTSETUP
    u"Sol kenar boşluğu",                                               // CVMSG_LEFTMARGIN
    u"Üst kenar boşluğu",                                               // CVMSG_TOPMARGIN
    u"Sağ kenar boşluğu",                                               // CVMSG_RIGHTMARGIN
    u"Alt kenar boşluğu",                                               // CVMSG_BOTTOMMARGIN
    u"Konum/boyut",                                                     // CVMSG_LOCATIONSIZE
    u"Sol üst",                                                         // CVMSG_TOPLEFT
    u"Orta üst",                                                        // CVMSG_TOPCENTER
    u"Sağ üst",                                                         // CVMSG_TOPRIGHT
    u"Sol orta",                                                        // CVMSG_CENTERLEFT
    u"Orta",                                                            // CVMSG_CENTER
    u"Sağ orta",                                                        // CVMSG_CENTERRIGHT
    u"Sol alt",                                                         // CVMSG_BOTTOMLEFT
    u"Orta alt",                                                        // CVMSG_BOTTOMCENTER
    u"Sağ alt",                                                         // CVMSG_BOTTOMRIGHT
    u"Kapat",                                                           // CVMSG_CLOSE2
    u"Uygula",                                                          // CVMSG_APPLY
    u"Ölçü birimleri",                                                  // CVMSG_MEASUREUNITS
    u"Birimler",                                                        // CVMSG_UNITS
    u"Oran",                                                            // CVMSG_RATE
    u"Tüm grafikler",                                                   // CVMSG_ALLGRAPHICS
    u"Windows için Video",                                              // CVMSG_VIDEOFORWINDOWS
    u"Dosya",                                                           // CVMSG_FILE
    u"Bellek",                                                          // CVMSG_MEM
    u"Seçtiğiniz değişikliklerle önizlemeyi otomatik olarak günceller", // CVMSG_LOCKPREVIEWHINT
    u"Tümünü yazdır",                                                   // CVMSG_PRINTALL
    u"Seçilenleri yazdır",                                              // CVMSG_PRINTSELECTED
    u"Yaygın grafik dosyaları",                                         // CVMSG_COMMONGRAPHICFILES
    u"Tüm dosyalar",                                                    // CVMSG_ALLFILES
    u"Ton/Doygunluk/Değer",                                             // CVMSG_HSV
    u"Ton/Doygunluk/Işıklılık",                                         // CVMSG_HSL
    u"Kırmızı/Yeşil/Mavi",                                              // CVMSG_RGB
    u"Hızlı Fourier Dönüşümü",                                          // CVMSG_FFT
    u"Keskinleştir",                                                    // CVMSG_SHARPEN
    u"Kanallar",                                                        // CVMSG_CHANNELS
    u"piksel",                                                          // CVMSG_PIXEL
    u"kare",                                                            // CVMSG_FRAMES
    u"bitlik",                                                          // CVMSG_BIT
    u"bayt",                                                            // CVMSG_BYTE
    u"nokta/inç",                                                       // CVMSG_DPI
    u"KB",                                                              // CVMSG_KB
    u"Sığdır",                                                          // CVMSG_FIT
    u"Sıkıştırmasız",                                                   // CVMSG_UNCOMPRESSED

    u"Kenar boşlukları kâğıda sığacak değerle sınırlanır", // CVMSG_MARGINSHELD
    u"Kenar boşlukları kâğıtta yer bırakmıyor",            // CVMSG_NOROOMONPAPER
});
