convert bits16.bmp -alpha off -depth 8 rgb:bits16.bmp.rgb
