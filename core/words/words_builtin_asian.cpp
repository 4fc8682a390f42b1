// The built-in interface words of Japanese, simplified and traditional Chinese, Korean and Farsi.
#include "core/words/words_builtin.h"

constinit const qm::TBuiltinWords qm::kJapaneseWords = qm::BuiltinWords({
    u"プレビュー",                     // CVMSG_PREVIEW
    u"オリジナル",                     // CVMSG_SOURCE
    u"結果",                           // CVMSG_RESULT
    u"OK",                             // CVMSG_OK
    u"キャンセル",                     // CVMSG_CANCEL
    u"プレビューをロック",             // CVMSG_LOCKPREVIEW
    u"結果をオリジナルにコピー",       // CVMSG_COPYRESULTTOSOURCE
    u"コントラスト",                   // CVMSG_CONTRAST
    u"明るさ",                         // CVMSG_BRIGHTNESS
    u"色相",                           // CVMSG_HUE
    u"彩度",                           // CVMSG_SATURATION
    u"明度",                           // CVMSG_VALUE
    u"基本色",                         // CVMSG_BASECOLOR
    u"新しい色",                       // CVMSG_NEWCOLOR
    u"輝度",                           // CVMSG_LUMINOSITY
    u"赤",                             // CVMSG_RED
    u"緑",                             // CVMSG_GREEN
    u"青",                             // CVMSG_BLUE
    u"フィルター値",                   // CVMSG_FILTERVALUES
    u"プリセット",                     // CVMSG_PRESETS
    u"Divisor",                        // CVMSG_DIVISOR
    u"読み込み",                       // CVMSG_LOAD
    u"保存",                           // CVMSG_SAVE
    u"ヒストグラム平坦化",             // CVMSG_EQUALIZATION
    u"しきい値",                       // CVMSG_THRESHOLD
    u"平坦化",                         // CVMSG_EQUALIZE
    u"ヒストグラム",                   // CVMSG_HISTOGRAM
    u"グレー",                         // CVMSG_GRAY
    u"光源",                           // CVMSG_LIGHT
    u"左",                             // CVMSG_LEFT
    u"上",                             // CVMSG_TOP
    u"幅",                             // CVMSG_WIDTH
    u"高さ",                           // CVMSG_HEIGHT
    u"色",                             // CVMSG_COLOR
    u"オリジナル画像の割合",           // CVMSG_SOURCEIMAGEQUANTITY
    u"レンズ",                         // CVMSG_LENS
    u"屈折",                           // CVMSG_REFRACTION
    u"パラメーターのプレビュー",       // CVMSG_PARAMETERSPREVIEW
    u"品質",                           // CVMSG_QUALITY
    u"DCT method",                     // CVMSG_DCTMETHOD
    u"スムージング係数",               // CVMSG_SMOOTHINGFACTOR
    u"グレースケール",                 // CVMSG_GRAYSCALE
    u"Optimal Huffman",                // CVMSG_OPTIMALHUFFMAN
    u"元のサイズ",                     // CVMSG_ORIGINALSIZE
    u"圧縮後のサイズ",                 // CVMSG_COMPRESSEDSIZE
    u"詳細設定",                       // CVMSG_ADVANCED
    u"プログレッシブ",                 // CVMSG_PROGRESSIVE
    u"圧縮",                           // CVMSG_COMPRESSION
    u"画像インデックス",               // CVMSG_IMAGEINDEX
    u"フォトメトリック",               // CVMSG_PHOTOMETRIC
    u"スキャン文書の情報",             // CVMSG_SCANNDEDDOCUMENTINFO
    u"名前",                           // CVMSG_NAME
    u"説明",                           // CVMSG_DESCRIPTION
    u"ページ名",                       // CVMSG_PAGENAME
    u"ページ番号",                     // CVMSG_PAGENUMBER
    u"of",                             // CVMSG_OF
    u"水平位置 (インチ)",              // CVMSG_HORIZPOSITIONINCH
    u"垂直位置 (インチ)",              // CVMSG_VERTPOSITIONINCH
    u"色数",                           // CVMSG_COLORS
    u"透過",                           // CVMSG_TRANSPARENT
    u"透過色",                         // CVMSG_TRANSPARENTCOLOR
    u"インターレース",                 // CVMSG_INTERLACED
    u"背景",                           // CVMSG_BACKGROUND
    u"水平位置",                       // CVMSG_HORIZPOSITION
    u"垂直位置",                       // CVMSG_VERTPOSITION
    u"遅延時間",                       // CVMSG_DELAYTIME
    u"フィルター",                     // CVMSG_FILTER
    u"波形",                           // CVMSG_WAVE
    u"振幅",                           // CVMSG_AMPLITUDE
    u"波長",                           // CVMSG_WAVELENGTH
    u"位相",                           // CVMSG_PHASE
    u"反射",                           // CVMSG_REFLECTIVE
    u"ユーザーフィルター",             // CVMSG_USERFILTER
    u"モルフォロジーフィルター",       // CVMSG_MORPHFILTER
    u"ウィンドウサイズ",               // CVMSG_WINDOWSIZE
    u"最大値",                         // CVMSG_MAXIMUM
    u"最小値",                         // CVMSG_MINIMUM
    u"Opening",                        // CVMSG_OPEN
    u"Closing",                        // CVMSG_CLOSE
    u"回転",                           // CVMSG_ROTATE
    u"反転",                           // CVMSG_FLIP
    u"水平",                           // CVMSG_FLIPHOR
    u"垂直",                           // CVMSG_FLIPVER
    u"Frequency domain image",         // CVMSG_FREQUENCYDOMAINIMAGE
    u"消去する領域を選択",             // CVMSG_SELECTTHEREGIONTOCLEAR
    u"クリア",                         // CVMSG_CLEAR
    u"リセット",                       // CVMSG_RESET
    u"アニメーション",                 // CVMSG_ANIMATE
    u"フィルターの読み込み",           // CVMSG_LOADFILTER
    u"フィルターの保存",               // CVMSG_SAVEFILTER
    u"バンプマップ",                   // CVMSG_BUMPMAP
    u"印刷",                           // CVMSG_PRINT
    u"余白",                           // CVMSG_MARGINS
    u"inches",                         // CVMSG_INCHES
    u"右",                             // CVMSG_RIGHT
    u"下",                             // CVMSG_BOTTOM
    u"位置",                           // CVMSG_POSITION
    u"サイズ",                         // CVMSG_SIZE
    u"標準",                           // CVMSG_NORMAL
    u"ページに合わせる",               // CVMSG_FITTOPAGE
    u"ページに引き伸ばす",             // CVMSG_STRETCHTOPAGE
    u"指定サイズ",                     // CVMSG_SPECIFIEDSIZE
    u"ガンマ補正",                     // CVMSG_GAMMACORRECTION
    u"値",                             // CVMSG_VALUE2
    u"印刷設定",                       // CVMSG_PRINTSETUP
    u"左余白",                         // CVMSG_LEFTMARGIN
    u"上余白",                         // CVMSG_TOPMARGIN
    u"右余白",                         // CVMSG_RIGHTMARGIN
    u"下余白",                         // CVMSG_BOTTOMMARGIN
    u"位置/サイズ",                    // CVMSG_LOCATIONSIZE
    u"左上",                           // CVMSG_TOPLEFT
    u"中央上",                         // CVMSG_TOPCENTER
    u"右上",                           // CVMSG_TOPRIGHT
    u"中央左",                         // CVMSG_CENTERLEFT
    u"中央",                           // CVMSG_CENTER
    u"中央右",                         // CVMSG_CENTERRIGHT
    u"左下",                           // CVMSG_BOTTOMLEFT
    u"中央下",                         // CVMSG_BOTTOMCENTER
    u"右下",                           // CVMSG_BOTTOMRIGHT
    u"閉じる",                         // CVMSG_CLOSE2
    u"適用",                           // CVMSG_APPLY
    u"測定単位",                       // CVMSG_MEASUREUNITS
    u"単位",                           // CVMSG_UNITS
    u"レート",                         // CVMSG_RATE
    u"すべての画像",                   // CVMSG_ALLGRAPHICS
    u"Video for Windows",              // CVMSG_VIDEOFORWINDOWS
    u"ファイル",                       // CVMSG_FILE
    u"メモリ",                         // CVMSG_MEM
    u"変更を自動的にプレビューに反映", // CVMSG_LOCKPREVIEWHINT
    u"すべて印刷",                     // CVMSG_PRINTALL
    u"選択項目を印刷",                 // CVMSG_PRINTSELECTED
    u"一般的な画像ファイル",           // CVMSG_COMMONGRAPHICFILES
    u"すべてのファイル",               // CVMSG_ALLFILES
    u"HSV",                            // CVMSG_HSV
    u"HSL",                            // CVMSG_HSL
    u"RGB",                            // CVMSG_RGB
    u"FFT",                            // CVMSG_FFT
    u"シャープ",                       // CVMSG_SHARPEN
    u"チャンネル",                     // CVMSG_CHANNELS
    u"ピクセル",                       // CVMSG_PIXEL
    u"フレーム",                       // CVMSG_FRAMES
    u"bit",                            // CVMSG_BIT
    u"バイト",                         // CVMSG_BYTE
    u"dpi",                            // CVMSG_DPI
    u"KB",                             // CVMSG_KB
    u"全体表示",                       // CVMSG_FIT
    u"非圧縮",                         // CVMSG_UNCOMPRESSED

    u"余白は用紙に収まる値に制限されます",       // CVMSG_MARGINSHELD
    u"余白のため用紙に印刷する余地がありません", // CVMSG_NOROOMONPAPER
});

constinit const qm::TBuiltinWords qm::kChineseWords = qm::BuiltinWords({
    u"预览",               // CVMSG_PREVIEW
    u"原图",               // CVMSG_SOURCE
    u"效果图",             // CVMSG_RESULT
    u"确定",               // CVMSG_OK
    u"取消",               // CVMSG_CANCEL
    u"锁定预览",           // CVMSG_LOCKPREVIEW
    u"将效果图复制到原图", // CVMSG_COPYRESULTTOSOURCE
    u"对比度",             // CVMSG_CONTRAST
    u"亮度",               // CVMSG_BRIGHTNESS
    u"色调",               // CVMSG_HUE
    u"饱和度",             // CVMSG_SATURATION
    u"明度",               // CVMSG_VALUE
    u"基准色",             // CVMSG_BASECOLOR
    u"新颜色",             // CVMSG_NEWCOLOR
    u"明亮度",             // CVMSG_LUMINOSITY
    u"红",                 // CVMSG_RED
    u"绿",                 // CVMSG_GREEN
    u"蓝",                 // CVMSG_BLUE
    u"滤镜值",             // CVMSG_FILTERVALUES
    u"预设",               // CVMSG_PRESETS
    u"除数",               // CVMSG_DIVISOR
    u"载入",               // CVMSG_LOAD
    u"保存",               // CVMSG_SAVE
    u"均衡化",             // CVMSG_EQUALIZATION
    u"阈值",               // CVMSG_THRESHOLD
    u"均衡",               // CVMSG_EQUALIZE
    u"直方图",             // CVMSG_HISTOGRAM
    u"灰色",               // CVMSG_GRAY
    u"光源",               // CVMSG_LIGHT
    u"左",                 // CVMSG_LEFT
    u"上",                 // CVMSG_TOP
    u"宽度",               // CVMSG_WIDTH
    u"高度",               // CVMSG_HEIGHT
    u"颜色",               // CVMSG_COLOR
    u"原图比例",           // CVMSG_SOURCEIMAGEQUANTITY
    u"透镜",               // CVMSG_LENS
    u"折射",               // CVMSG_REFRACTION
    u"参数预览",           // CVMSG_PARAMETERSPREVIEW
    u"质量",               // CVMSG_QUALITY
    u"DCT 方法",           // CVMSG_DCTMETHOD
    u"平滑系数",           // CVMSG_SMOOTHINGFACTOR
    u"灰度",               // CVMSG_GRAYSCALE
    u"最优哈夫曼编码",     // CVMSG_OPTIMALHUFFMAN
    u"原始大小",           // CVMSG_ORIGINALSIZE
    u"压缩后大小",         // CVMSG_COMPRESSEDSIZE
    u"高级",               // CVMSG_ADVANCED
    u"渐进式",             // CVMSG_PROGRESSIVE
    u"压缩",               // CVMSG_COMPRESSION
    u"图像索引",           // CVMSG_IMAGEINDEX
    u"光度解释",           // CVMSG_PHOTOMETRIC
    u"扫描文档信息",       // CVMSG_SCANNDEDDOCUMENTINFO
    u"名称",               // CVMSG_NAME
    u"描述",               // CVMSG_DESCRIPTION
    u"页面名称",           // CVMSG_PAGENAME
    u"页码",               // CVMSG_PAGENUMBER
    u"of",                 // CVMSG_OF
    u"水平位置 (英寸)",    // CVMSG_HORIZPOSITIONINCH
    u"垂直位置 (英寸)",    // CVMSG_VERTPOSITIONINCH
    u"颜色数",             // CVMSG_COLORS
    u"透明",               // CVMSG_TRANSPARENT
    u"透明色",             // CVMSG_TRANSPARENTCOLOR
    u"隔行扫描",           // CVMSG_INTERLACED
    u"背景",               // CVMSG_BACKGROUND
    u"水平位置",           // CVMSG_HORIZPOSITION
    u"垂直位置",           // CVMSG_VERTPOSITION
    u"延迟时间",           // CVMSG_DELAYTIME
    u"滤镜",               // CVMSG_FILTER
    u"波浪",               // CVMSG_WAVE
    u"振幅",               // CVMSG_AMPLITUDE
    u"波长",               // CVMSG_WAVELENGTH
    u"相位",               // CVMSG_PHASE
    u"反射",               // CVMSG_REFLECTIVE
    u"用户滤镜",           // CVMSG_USERFILTER
    u"形态学滤镜",         // CVMSG_MORPHFILTER
    u"窗口大小",           // CVMSG_WINDOWSIZE
    u"最大值",             // CVMSG_MAXIMUM
    u"最小值",             // CVMSG_MINIMUM
    u"开运算",             // CVMSG_OPEN
    u"闭运算",             // CVMSG_CLOSE
    u"旋转",               // CVMSG_ROTATE
    u"翻转",               // CVMSG_FLIP
    u"水平",               // CVMSG_FLIPHOR
    u"垂直",               // CVMSG_FLIPVER
    u"频域图像",           // CVMSG_FREQUENCYDOMAINIMAGE
    u"选择要清除的区域",   // CVMSG_SELECTTHEREGIONTOCLEAR
    u"清除",               // CVMSG_CLEAR
    u"重置",               // CVMSG_RESET
    u"动画",               // CVMSG_ANIMATE
    u"载入滤镜",           // CVMSG_LOADFILTER
    u"保存滤镜",           // CVMSG_SAVEFILTER
    u"凹凸贴图",           // CVMSG_BUMPMAP
    u"打印",               // CVMSG_PRINT
    u"页边距",             // CVMSG_MARGINS
    u"英寸",               // CVMSG_INCHES
    u"右",                 // CVMSG_RIGHT
    u"下",                 // CVMSG_BOTTOM
    u"位置",               // CVMSG_POSITION
    u"大小",               // CVMSG_SIZE
    u"正常",               // CVMSG_NORMAL
    u"适合页面",           // CVMSG_FITTOPAGE
    u"拉伸至页面",         // CVMSG_STRETCHTOPAGE
    u"指定大小",           // CVMSG_SPECIFIEDSIZE
    u"伽马校正",           // CVMSG_GAMMACORRECTION
    u"值",                 // CVMSG_VALUE2
    u"打印设置",           // CVMSG_PRINTSETUP
    u"左边距",             // CVMSG_LEFTMARGIN
    u"上边距",             // CVMSG_TOPMARGIN
    u"右边距",             // CVMSG_RIGHTMARGIN
    u"下边距",             // CVMSG_BOTTOMMARGIN
    u"位置/大小",          // CVMSG_LOCATIONSIZE
    u"左上",               // CVMSG_TOPLEFT
    u"上中",               // CVMSG_TOPCENTER
    u"右上",               // CVMSG_TOPRIGHT
    u"左中",               // CVMSG_CENTERLEFT
    u"居中",               // CVMSG_CENTER
    u"右中",               // CVMSG_CENTERRIGHT
    u"左下",               // CVMSG_BOTTOMLEFT
    u"下中",               // CVMSG_BOTTOMCENTER
    u"右下",               // CVMSG_BOTTOMRIGHT
    u"关闭",               // CVMSG_CLOSE2
    u"应用",               // CVMSG_APPLY
    u"度量单位",           // CVMSG_MEASUREUNITS
    u"单位",               // CVMSG_UNITS
    u"比率",               // CVMSG_RATE
    u"所有图形",           // CVMSG_ALLGRAPHICS
    u"Windows 视频",       // CVMSG_VIDEOFORWINDOWS
    u"文件",               // CVMSG_FILE
    u"内存",               // CVMSG_MEM
    u"自动更新所选择区域", // CVMSG_LOCKPREVIEWHINT
    u"全部打印",           // CVMSG_PRINTALL
    u"打印所选",           // CVMSG_PRINTSELECTED
    u"常用图形文件",       // CVMSG_COMMONGRAPHICFILES
    u"所有文件",           // CVMSG_ALLFILES
    u"HSV",                // CVMSG_HSV
    u"HSL",                // CVMSG_HSL
    u"RGB",                // CVMSG_RGB
    u"FFT",                // CVMSG_FFT
    u"锐化",               // CVMSG_SHARPEN
    u"通道",               // CVMSG_CHANNELS
    u"像素",               // CVMSG_PIXEL
    u"帧",                 // CVMSG_FRAMES
    u"bit",                // CVMSG_BIT
    u"字节",               // CVMSG_BYTE
    u"dpi",                // CVMSG_DPI
    u"KB",                 // CVMSG_KB
    u"适合窗口",           // CVMSG_FIT
    u"无压缩",             // CVMSG_UNCOMPRESSED

    u"页边距已限制在纸张可容纳的范围内", // CVMSG_MARGINSHELD
    u"页边距使纸上没有剩余空间",         // CVMSG_NOROOMONPAPER
});

constinit const qm::TBuiltinWords qm::kChineseTraditionalWords = qm::BuiltinWords({
    u"預覽",               // CVMSG_PREVIEW
    u"原圖",               // CVMSG_SOURCE
    u"效果圖",             // CVMSG_RESULT
    u"確定",               // CVMSG_OK
    u"取消",               // CVMSG_CANCEL
    u"鎖定預覽",           // CVMSG_LOCKPREVIEW
    u"將效果圖複製到原圖", // CVMSG_COPYRESULTTOSOURCE
    u"對比",               // CVMSG_CONTRAST
    u"亮度",               // CVMSG_BRIGHTNESS
    u"色調",               // CVMSG_HUE
    u"飽和度",             // CVMSG_SATURATION
    u"明度",               // CVMSG_VALUE
    u"基準色",             // CVMSG_BASECOLOR
    u"新顏色",             // CVMSG_NEWCOLOR
    u"明亮度",             // CVMSG_LUMINOSITY
    u"紅",                 // CVMSG_RED
    u"綠",                 // CVMSG_GREEN
    u"藍",                 // CVMSG_BLUE
    u"濾鏡值",             // CVMSG_FILTERVALUES
    u"預設",               // CVMSG_PRESETS
    u"除數",               // CVMSG_DIVISOR
    u"載入",               // CVMSG_LOAD
    u"儲存",               // CVMSG_SAVE
    u"均衡化",             // CVMSG_EQUALIZATION
    u"臨界值",             // CVMSG_THRESHOLD
    u"均衡",               // CVMSG_EQUALIZE
    u"直方圖",             // CVMSG_HISTOGRAM
    u"灰色",               // CVMSG_GRAY
    u"光源",               // CVMSG_LIGHT
    u"左",                 // CVMSG_LEFT
    u"上",                 // CVMSG_TOP
    u"寬度",               // CVMSG_WIDTH
    u"高度",               // CVMSG_HEIGHT
    u"顏色",               // CVMSG_COLOR
    u"原圖比例",           // CVMSG_SOURCEIMAGEQUANTITY
    u"透鏡",               // CVMSG_LENS
    u"折射",               // CVMSG_REFRACTION
    u"參數預覽",           // CVMSG_PARAMETERSPREVIEW
    u"品質",               // CVMSG_QUALITY
    u"DCT 方法",           // CVMSG_DCTMETHOD
    u"平滑係數",           // CVMSG_SMOOTHINGFACTOR
    u"灰階",               // CVMSG_GRAYSCALE
    u"最佳化霍夫曼編碼",   // CVMSG_OPTIMALHUFFMAN
    u"原始大小",           // CVMSG_ORIGINALSIZE
    u"壓縮後大小",         // CVMSG_COMPRESSEDSIZE
    u"進階",               // CVMSG_ADVANCED
    u"漸進式",             // CVMSG_PROGRESSIVE
    u"壓縮",               // CVMSG_COMPRESSION
    u"影像索引",           // CVMSG_IMAGEINDEX
    u"光度解譯",           // CVMSG_PHOTOMETRIC
    u"掃描文件資訊",       // CVMSG_SCANNDEDDOCUMENTINFO
    u"名稱",               // CVMSG_NAME
    u"描述",               // CVMSG_DESCRIPTION
    u"頁面名稱",           // CVMSG_PAGENAME
    u"頁碼",               // CVMSG_PAGENUMBER
    u"of",                 // CVMSG_OF
    u"水平位置 (英吋)",    // CVMSG_HORIZPOSITIONINCH
    u"垂直位置 (英吋)",    // CVMSG_VERTPOSITIONINCH
    u"色彩數",             // CVMSG_COLORS
    u"透明",               // CVMSG_TRANSPARENT
    u"透明色",             // CVMSG_TRANSPARENTCOLOR
    u"交錯",               // CVMSG_INTERLACED
    u"背景",               // CVMSG_BACKGROUND
    u"水平位置",           // CVMSG_HORIZPOSITION
    u"垂直位置",           // CVMSG_VERTPOSITION
    u"延遲時間",           // CVMSG_DELAYTIME
    u"濾鏡",               // CVMSG_FILTER
    u"波浪",               // CVMSG_WAVE
    u"振幅",               // CVMSG_AMPLITUDE
    u"波長",               // CVMSG_WAVELENGTH
    u"相位",               // CVMSG_PHASE
    u"反射",               // CVMSG_REFLECTIVE
    u"使用者濾鏡",         // CVMSG_USERFILTER
    u"形態學濾鏡",         // CVMSG_MORPHFILTER
    u"視窗大小",           // CVMSG_WINDOWSIZE
    u"最大值",             // CVMSG_MAXIMUM
    u"最小值",             // CVMSG_MINIMUM
    u"斷開運算",           // CVMSG_OPEN
    u"閉合運算",           // CVMSG_CLOSE
    u"旋轉",               // CVMSG_ROTATE
    u"翻轉",               // CVMSG_FLIP
    u"水平",               // CVMSG_FLIPHOR
    u"垂直",               // CVMSG_FLIPVER
    u"頻域影像",           // CVMSG_FREQUENCYDOMAINIMAGE
    u"選擇要清除的區域",   // CVMSG_SELECTTHEREGIONTOCLEAR
    u"清除",               // CVMSG_CLEAR
    u"重設",               // CVMSG_RESET
    u"動畫",               // CVMSG_ANIMATE
    u"載入濾鏡",           // CVMSG_LOADFILTER
    u"儲存濾鏡",           // CVMSG_SAVEFILTER
    u"凹凸貼圖",           // CVMSG_BUMPMAP
    u"列印",               // CVMSG_PRINT
    u"邊界",               // CVMSG_MARGINS
    u"英吋",               // CVMSG_INCHES
    u"右",                 // CVMSG_RIGHT
    u"下",                 // CVMSG_BOTTOM
    u"位置",               // CVMSG_POSITION
    u"大小",               // CVMSG_SIZE
    u"一般",               // CVMSG_NORMAL
    u"符合頁面",           // CVMSG_FITTOPAGE
    u"延展至頁面",         // CVMSG_STRETCHTOPAGE
    u"指定大小",           // CVMSG_SPECIFIEDSIZE
    u"伽瑪校正",           // CVMSG_GAMMACORRECTION
    u"值",                 // CVMSG_VALUE2
    u"列印設定",           // CVMSG_PRINTSETUP
    u"左邊界",             // CVMSG_LEFTMARGIN
    u"上邊界",             // CVMSG_TOPMARGIN
    u"右邊界",             // CVMSG_RIGHTMARGIN
    u"下邊界",             // CVMSG_BOTTOMMARGIN
    u"位置/大小",          // CVMSG_LOCATIONSIZE
    u"左上",               // CVMSG_TOPLEFT
    u"上中",               // CVMSG_TOPCENTER
    u"右上",               // CVMSG_TOPRIGHT
    u"左中",               // CVMSG_CENTERLEFT
    u"置中",               // CVMSG_CENTER
    u"右中",               // CVMSG_CENTERRIGHT
    u"左下",               // CVMSG_BOTTOMLEFT
    u"下中",               // CVMSG_BOTTOMCENTER
    u"右下",               // CVMSG_BOTTOMRIGHT
    u"關閉",               // CVMSG_CLOSE2
    u"套用",               // CVMSG_APPLY
    u"度量單位",           // CVMSG_MEASUREUNITS
    u"單位",               // CVMSG_UNITS
    u"比率",               // CVMSG_RATE
    u"所有圖形",           // CVMSG_ALLGRAPHICS
    u"Windows 視訊",       // CVMSG_VIDEOFORWINDOWS
    u"檔案",               // CVMSG_FILE
    u"記憶體",             // CVMSG_MEM
    u"自動更新所選擇區域", // CVMSG_LOCKPREVIEWHINT
    u"全部列印",           // CVMSG_PRINTALL
    u"列印所選",           // CVMSG_PRINTSELECTED
    u"常用圖形檔案",       // CVMSG_COMMONGRAPHICFILES
    u"所有檔案",           // CVMSG_ALLFILES
    u"HSV",                // CVMSG_HSV
    u"HSL",                // CVMSG_HSL
    u"RGB",                // CVMSG_RGB
    u"FFT",                // CVMSG_FFT
    u"銳化",               // CVMSG_SHARPEN
    u"通道",               // CVMSG_CHANNELS
    u"像素",               // CVMSG_PIXEL
    u"影格",               // CVMSG_FRAMES
    u"bit",                // CVMSG_BIT
    u"位元組",             // CVMSG_BYTE
    u"dpi",                // CVMSG_DPI
    u"KB",                 // CVMSG_KB
    u"符合視窗",           // CVMSG_FIT
    u"無壓縮",             // CVMSG_UNCOMPRESSED

    u"邊界已限制在紙張可容納的範圍內", // CVMSG_MARGINSHELD
    u"邊界使紙上沒有剩餘空間",         // CVMSG_NOROOMONPAPER
});

constinit const qm::TBuiltinWords qm::kKoreanWords = qm::BuiltinWords({
    u"미리보기",               // CVMSG_PREVIEW
    u"원본",                   // CVMSG_SOURCE
    u"결과",                   // CVMSG_RESULT
    u"확인",                   // CVMSG_OK
    u"취소",                   // CVMSG_CANCEL
    u"미리보기 잠금",          // CVMSG_LOCKPREVIEW
    u"결과를 원본에 복사",     // CVMSG_COPYRESULTTOSOURCE
    u"대비",                   // CVMSG_CONTRAST
    u"밝기",                   // CVMSG_BRIGHTNESS
    u"색조",                   // CVMSG_HUE
    u"채도",                   // CVMSG_SATURATION
    u"명도",                   // CVMSG_VALUE
    u"기본 색",                // CVMSG_BASECOLOR
    u"새 색",                  // CVMSG_NEWCOLOR
    u"광도",                   // CVMSG_LUMINOSITY
    u"빨강",                   // CVMSG_RED
    u"초록",                   // CVMSG_GREEN
    u"파랑",                   // CVMSG_BLUE
    u"필터 값",                // CVMSG_FILTERVALUES
    u"사전 설정",              // CVMSG_PRESETS
    u"제수",                   // CVMSG_DIVISOR
    u"불러오기",               // CVMSG_LOAD
    u"저장",                   // CVMSG_SAVE
    u"평활화",                 // CVMSG_EQUALIZATION
    u"임계값",                 // CVMSG_THRESHOLD
    u"평활화 적용",            // CVMSG_EQUALIZE
    u"히스토그램",             // CVMSG_HISTOGRAM
    u"회색",                   // CVMSG_GRAY
    u"광원",                   // CVMSG_LIGHT
    u"왼쪽",                   // CVMSG_LEFT
    u"위쪽",                   // CVMSG_TOP
    u"너비",                   // CVMSG_WIDTH
    u"높이",                   // CVMSG_HEIGHT
    u"색상",                   // CVMSG_COLOR
    u"원본 이미지 비율",       // CVMSG_SOURCEIMAGEQUANTITY
    u"렌즈",                   // CVMSG_LENS
    u"굴절",                   // CVMSG_REFRACTION
    u"매개변수 미리보기",      // CVMSG_PARAMETERSPREVIEW
    u"품질",                   // CVMSG_QUALITY
    u"DCT 방식",               // CVMSG_DCTMETHOD
    u"스무딩 계수",            // CVMSG_SMOOTHINGFACTOR
    u"회색조",                 // CVMSG_GRAYSCALE
    u"최적 허프만",            // CVMSG_OPTIMALHUFFMAN
    u"원래 크기",              // CVMSG_ORIGINALSIZE
    u"압축 크기",              // CVMSG_COMPRESSEDSIZE
    u"고급",                   // CVMSG_ADVANCED
    u"프로그레시브",           // CVMSG_PROGRESSIVE
    u"압축",                   // CVMSG_COMPRESSION
    u"이미지 색인",            // CVMSG_IMAGEINDEX
    u"포토메트릭",             // CVMSG_PHOTOMETRIC
    u"스캔 문서 정보",         // CVMSG_SCANNDEDDOCUMENTINFO
    u"이름",                   // CVMSG_NAME
    u"설명",                   // CVMSG_DESCRIPTION
    u"페이지 이름",            // CVMSG_PAGENAME
    u"페이지 번호",            // CVMSG_PAGENUMBER
    u"of",                     // CVMSG_OF
    u"가로 위치 (인치)",       // CVMSG_HORIZPOSITIONINCH
    u"세로 위치 (인치)",       // CVMSG_VERTPOSITIONINCH
    u"색상 수",                // CVMSG_COLORS
    u"투명",                   // CVMSG_TRANSPARENT
    u"투명 색",                // CVMSG_TRANSPARENTCOLOR
    u"인터레이스",             // CVMSG_INTERLACED
    u"배경",                   // CVMSG_BACKGROUND
    u"가로 위치",              // CVMSG_HORIZPOSITION
    u"세로 위치",              // CVMSG_VERTPOSITION
    u"지연 시간",              // CVMSG_DELAYTIME
    u"필터",                   // CVMSG_FILTER
    u"물결",                   // CVMSG_WAVE
    u"진폭",                   // CVMSG_AMPLITUDE
    u"파장",                   // CVMSG_WAVELENGTH
    u"위상",                   // CVMSG_PHASE
    u"반사",                   // CVMSG_REFLECTIVE
    u"사용자 필터",            // CVMSG_USERFILTER
    u"형태학 필터",            // CVMSG_MORPHFILTER
    u"창 크기",                // CVMSG_WINDOWSIZE
    u"최대값",                 // CVMSG_MAXIMUM
    u"최소값",                 // CVMSG_MINIMUM
    u"열림",                   // CVMSG_OPEN
    u"닫힘",                   // CVMSG_CLOSE
    u"회전",                   // CVMSG_ROTATE
    u"뒤집기",                 // CVMSG_FLIP
    u"가로",                   // CVMSG_FLIPHOR
    u"세로",                   // CVMSG_FLIPVER
    u"주파수 영역 이미지",     // CVMSG_FREQUENCYDOMAINIMAGE
    u"지울 영역을 선택하세요", // CVMSG_SELECTTHEREGIONTOCLEAR
    u"지우기",                 // CVMSG_CLEAR
    u"초기화",                 // CVMSG_RESET
    u"애니메이션",             // CVMSG_ANIMATE
    u"필터 불러오기",          // CVMSG_LOADFILTER
    u"필터 저장",              // CVMSG_SAVEFILTER
    u"범프 맵",                // CVMSG_BUMPMAP
    u"인쇄",                   // CVMSG_PRINT
    u"여백",                   // CVMSG_MARGINS
    u"인치",                   // CVMSG_INCHES
    u"오른쪽",                 // CVMSG_RIGHT
    u"아래쪽",                 // CVMSG_BOTTOM
    u"위치",                   // CVMSG_POSITION
    u"크기",                   // CVMSG_SIZE
    u"보통",                   // CVMSG_NORMAL
    u"페이지에 맞춤",          // CVMSG_FITTOPAGE
    u"페이지에 늘이기",        // CVMSG_STRETCHTOPAGE
    u"지정 크기",              // CVMSG_SPECIFIEDSIZE
    u"감마 보정",              // CVMSG_GAMMACORRECTION
    u"값",                     // CVMSG_VALUE2
    u"인쇄 설정",              // CVMSG_PRINTSETUP
    u"왼쪽 여백",              // CVMSG_LEFTMARGIN
    u"위쪽 여백",              // CVMSG_TOPMARGIN
    u"오른쪽 여백",            // CVMSG_RIGHTMARGIN
    u"아래쪽 여백",            // CVMSG_BOTTOMMARGIN
    u"위치/크기",              // CVMSG_LOCATIONSIZE
    u"왼쪽 위",                // CVMSG_TOPLEFT
    u"가운데 위",              // CVMSG_TOPCENTER
    u"오른쪽 위",              // CVMSG_TOPRIGHT
    u"왼쪽 가운데",            // CVMSG_CENTERLEFT
    u"가운데",                 // CVMSG_CENTER
    u"오른쪽 가운데",          // CVMSG_CENTERRIGHT
    u"왼쪽 아래",              // CVMSG_BOTTOMLEFT
    u"가운데 아래",            // CVMSG_BOTTOMCENTER
    u"오른쪽 아래",            // CVMSG_BOTTOMRIGHT
    u"닫기",                   // CVMSG_CLOSE2
    u"적용",                   // CVMSG_APPLY
    u"측정 단위",              // CVMSG_MEASUREUNITS
    u"단위",                   // CVMSG_UNITS
    u"비율",                   // CVMSG_RATE
    u"모든 그래픽",            // CVMSG_ALLGRAPHICS
    u"Windows용 비디오",       // CVMSG_VIDEOFORWINDOWS
    u"파일",                   // CVMSG_FILE
    u"메모리",                 // CVMSG_MEM
    u"미리보기 자동갱신",      // CVMSG_LOCKPREVIEWHINT
    u"모두 인쇄",              // CVMSG_PRINTALL
    u"선택 항목 인쇄",         // CVMSG_PRINTSELECTED
    u"일반 그래픽 파일",       // CVMSG_COMMONGRAPHICFILES
    u"모든 파일",              // CVMSG_ALLFILES
    u"HSV",                    // CVMSG_HSV
    u"HSL",                    // CVMSG_HSL
    u"RGB",                    // CVMSG_RGB
    u"FFT",                    // CVMSG_FFT
    u"선명하게",               // CVMSG_SHARPEN
    u"채널",                   // CVMSG_CHANNELS
    u"픽셀",                   // CVMSG_PIXEL
    u"프레임",                 // CVMSG_FRAMES
    u"비트",                   // CVMSG_BIT
    u"바이트",                 // CVMSG_BYTE
    u"dpi",                    // CVMSG_DPI
    u"KB",                     // CVMSG_KB
    u"맞춤",                   // CVMSG_FIT
    u"압축 안 함",             // CVMSG_UNCOMPRESSED

    u"여백은 용지에 맞는 값으로 제한됩니다", // CVMSG_MARGINSHELD
    u"여백 때문에 용지에 공간이 없습니다",   // CVMSG_NOROOMONPAPER
});

constinit const qm::TBuiltinWords qm::kFarsiWords = qm::BuiltinWords({
    u"پيش نمايش",                                                        // CVMSG_PREVIEW
    u"اصلي",                                                             // CVMSG_SOURCE
    u"نتيجه",                                                            // CVMSG_RESULT
    u"تائيد",                                                            // CVMSG_OK
    u"انصراف",                                                           // CVMSG_CANCEL
    u"قفل پيش نمايش",                                                    // CVMSG_LOCKPREVIEW
    u"كپي نتيجه به اصلي",                                                // CVMSG_COPYRESULTTOSOURCE
    u"كنتراست",                                                          // CVMSG_CONTRAST
    u"روشنايي",                                                          // CVMSG_BRIGHTNESS
    u"ته رنگ",                                                           // CVMSG_HUE
    u"اشباع",                                                            // CVMSG_SATURATION
    u"مقدار",                                                            // CVMSG_VALUE
    u"رنگ پايه",                                                         // CVMSG_BASECOLOR
    u"رنگ جديد",                                                         // CVMSG_NEWCOLOR
    u"درخشندگي",                                                         // CVMSG_LUMINOSITY
    u"قرمز",                                                             // CVMSG_RED
    u"سبز",                                                              // CVMSG_GREEN
    u"آبي",                                                              // CVMSG_BLUE
    u"مقادير فيلتر",                                                     // CVMSG_FILTERVALUES
    u"پيش تنظيم ها",                                                     // CVMSG_PRESETS
    u"مقسوم عليه",                                                       // CVMSG_DIVISOR
    u"بارگذاري",                                                         // CVMSG_LOAD
    u"ذخيره",                                                            // CVMSG_SAVE
    u"يكسان سازي",                                                       // CVMSG_EQUALIZATION
    u"آستانه",                                                           // CVMSG_THRESHOLD
    u"يكسان كن",                                                         // CVMSG_EQUALIZE
    u"هيستوگرام",                                                        // CVMSG_HISTOGRAM
    u"خاكستري",                                                          // CVMSG_GRAY
    u"نور",                                                              // CVMSG_LIGHT
    u"چپ",                                                               // CVMSG_LEFT
    u"بالا",                                                             // CVMSG_TOP
    u"عرض",                                                              // CVMSG_WIDTH
    u"ارتفاع",                                                           // CVMSG_HEIGHT
    u"رنگ",                                                              // CVMSG_COLOR
    u"ميزان تصوير اصلي",                                                 // CVMSG_SOURCEIMAGEQUANTITY
    u"عدسي",                                                             // CVMSG_LENS
    u"شكست نور",                                                         // CVMSG_REFRACTION
    u"پيش نمايش پارامترها",                                              // CVMSG_PARAMETERSPREVIEW
    u"كيفيت",                                                            // CVMSG_QUALITY
    u"روش DCT",                                                          // CVMSG_DCTMETHOD
    u"ضريب هموارسازي",                                                   // CVMSG_SMOOTHINGFACTOR
    u"مقياس خاكستري",                                                    // CVMSG_GRAYSCALE
    u"هافمن بهينه",                                                      // CVMSG_OPTIMALHUFFMAN
    u"اندازه اصلي",                                                      // CVMSG_ORIGINALSIZE
    u"اندازه فشرده",                                                     // CVMSG_COMPRESSEDSIZE
    u"پيشرفته",                                                          // CVMSG_ADVANCED
    u"پيشرونده",                                                         // CVMSG_PROGRESSIVE
    u"فشرده سازي",                                                       // CVMSG_COMPRESSION
    u"شماره تصوير",                                                      // CVMSG_IMAGEINDEX
    u"فتومتريك",                                                         // CVMSG_PHOTOMETRIC
    u"اطلاعات سند اسكن شده",                                             // CVMSG_SCANNDEDDOCUMENTINFO
    u"نام",                                                              // CVMSG_NAME
    u"توضيحات",                                                          // CVMSG_DESCRIPTION
    u"نام صفحه",                                                         // CVMSG_PAGENAME
    u"شماره صفحه",                                                       // CVMSG_PAGENUMBER
    u"از",                                                               // CVMSG_OF
    u"موقعيت افقي (اينچ)",                                               // CVMSG_HORIZPOSITIONINCH
    u"موقعيت عمودي (اينچ)",                                              // CVMSG_VERTPOSITIONINCH
    u"رنگ ها",                                                           // CVMSG_COLORS
    u"شفاف",                                                             // CVMSG_TRANSPARENT
    u"رنگ شفاف",                                                         // CVMSG_TRANSPARENTCOLOR
    u"يك در ميان",                                                       // CVMSG_INTERLACED
    u"پس زمينه",                                                         // CVMSG_BACKGROUND
    u"موقعيت افقي",                                                      // CVMSG_HORIZPOSITION
    u"موقعيت عمودي",                                                     // CVMSG_VERTPOSITION
    u"زمان تاخير",                                                       // CVMSG_DELAYTIME
    u"فيلتر",                                                            // CVMSG_FILTER
    u"موج",                                                              // CVMSG_WAVE
    u"دامنه",                                                            // CVMSG_AMPLITUDE
    u"طول موج",                                                          // CVMSG_WAVELENGTH
    u"فاز",                                                              // CVMSG_PHASE
    u"بازتابي",                                                          // CVMSG_REFLECTIVE
    u"فيلتر كاربر",                                                      // CVMSG_USERFILTER
    u"فيلترهاي ريخت شناسي",                                              // CVMSG_MORPHFILTER
    u"اندازه پنجره",                                                     // CVMSG_WINDOWSIZE
    u"بيشينه",                                                           // CVMSG_MAXIMUM
    u"كمينه",                                                            // CVMSG_MINIMUM
    u"باز كردن",                                                         // CVMSG_OPEN
    u"بستن",                                                             // CVMSG_CLOSE
    u"چرخش",                                                             // CVMSG_ROTATE
    u"وارونه سازي",                                                      // CVMSG_FLIP
    u"افقي",                                                             // CVMSG_FLIPHOR
    u"عمودي",                                                            // CVMSG_FLIPVER
    u"تصوير حوزه فركانس",                                                // CVMSG_FREQUENCYDOMAINIMAGE
    u"ناحيه مورد نظر براي پاكسازي را انتخاب كنيد",                       // CVMSG_SELECTTHEREGIONTOCLEAR
    u"پاك كردن",                                                         // CVMSG_CLEAR
    u"بازنشاني",                                                         // CVMSG_RESET
    u"متحرك سازي",                                                       // CVMSG_ANIMATE
    u"بارگذاري فيلتر",                                                   // CVMSG_LOADFILTER
    u"ذخيره فيلتر",                                                      // CVMSG_SAVEFILTER
    u"نگاشت برجستگي",                                                    // CVMSG_BUMPMAP
    u"چاپ",                                                              // CVMSG_PRINT
    u"حاشيه ها",                                                         // CVMSG_MARGINS
    u"اينچ",                                                             // CVMSG_INCHES
    u"راست",                                                             // CVMSG_RIGHT
    u"پايين",                                                            // CVMSG_BOTTOM
    u"موقعيت",                                                           // CVMSG_POSITION
    u"اندازه",                                                           // CVMSG_SIZE
    u"عادي",                                                             // CVMSG_NORMAL
    u"متناسب با صفحه",                                                   // CVMSG_FITTOPAGE
    u"كشيدن تا اندازه صفحه",                                             // CVMSG_STRETCHTOPAGE
    u"اندازه مشخص",                                                      // CVMSG_SPECIFIEDSIZE
    u"تصحيح گاما",                                                       // CVMSG_GAMMACORRECTION
    u"مقدار",                                                            // CVMSG_VALUE2
    u"تنظيمات چاپ",                                                      // CVMSG_PRINTSETUP
    u"حاشيه چپ",                                                         // CVMSG_LEFTMARGIN
    u"حاشيه بالا",                                                       // CVMSG_TOPMARGIN
    u"حاشيه راست",                                                       // CVMSG_RIGHTMARGIN
    u"حاشيه پايين",                                                      // CVMSG_BOTTOMMARGIN
    u"مكان/اندازه",                                                      // CVMSG_LOCATIONSIZE
    u"بالا چپ",                                                          // CVMSG_TOPLEFT
    u"بالا وسط",                                                         // CVMSG_TOPCENTER
    u"بالا راست",                                                        // CVMSG_TOPRIGHT
    u"وسط چپ",                                                           // CVMSG_CENTERLEFT
    u"وسط",                                                              // CVMSG_CENTER
    u"وسط راست",                                                         // CVMSG_CENTERRIGHT
    u"پايين چپ",                                                         // CVMSG_BOTTOMLEFT
    u"پايين وسط",                                                        // CVMSG_BOTTOMCENTER
    u"پايين راست",                                                       // CVMSG_BOTTOMRIGHT
    u"بستن",                                                             // CVMSG_CLOSE2
    u"اعمال",                                                            // CVMSG_APPLY
    u"واحدهاي اندازه گيري",                                              // CVMSG_MEASUREUNITS
    u"واحدها",                                                           // CVMSG_UNITS
    u"نرخ",                                                              // CVMSG_RATE
    u"همه تصاوير",                                                       // CVMSG_ALLGRAPHICS
    u"ويدئو براي ويندوز",                                                // CVMSG_VIDEOFORWINDOWS
    u"فايل",                                                             // CVMSG_FILE
    u"حافظه",                                                            // CVMSG_MEM
    u"به روزرساني اتوماتيك پيش نمايش شما بوسيله تغيير ناحيه انتخاب شده", // CVMSG_LOCKPREVIEWHINT
    u"چاپ همه",                                                          // CVMSG_PRINTALL
    u"چاپ موارد انتخاب شده",                                             // CVMSG_PRINTSELECTED
    u"فايل هاي گرافيكي رايج",                                            // CVMSG_COMMONGRAPHICFILES
    u"همه فايل ها",                                                      // CVMSG_ALLFILES
    u"ته رنگ، اشباع، مقدار",                                             // CVMSG_HSV
    u"ته رنگ، اشباع، درخشندگي",                                          // CVMSG_HSL
    u"قرمز، سبز، آبي",                                                   // CVMSG_RGB
    u"تبديل فوريه سريع",                                                 // CVMSG_FFT
    u"تيز كردن",                                                         // CVMSG_SHARPEN
    u"كانال ها",                                                         // CVMSG_CHANNELS
    u"پيكسل",                                                            // CVMSG_PIXEL
    u"فريم",                                                             // CVMSG_FRAMES
    u"بيت",                                                              // CVMSG_BIT
    u"بايت",                                                             // CVMSG_BYTE
    u"نقطه در اينچ",                                                     // CVMSG_DPI
    u"كيلوبايت",                                                         // CVMSG_KB
    u"متناسب با پنجره",                                                  // CVMSG_FIT
    u"بدون فشرده سازي",                                                  // CVMSG_UNCOMPRESSED

    u"حاشيه ها به اندازه کاغذ محدود مي شوند",  // CVMSG_MARGINSHELD
    u"حاشيه ها جايي روي کاغذ باقي نمي گذارند", // CVMSG_NOROOMONPAPER
});
