convert bits32.bmp -alpha off -depth 8 rgb:bits32.bmp.rgb
