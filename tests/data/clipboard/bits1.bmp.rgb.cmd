convert bits1.bmp -alpha off -depth 8 rgb:bits1.bmp.rgb
