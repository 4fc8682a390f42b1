convert bits4.bmp -alpha off -depth 8 rgb:bits4.bmp.rgb
